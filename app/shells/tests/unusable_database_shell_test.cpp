// A signed-in start on a database file that cannot be used: the page that says which file and
// why, a new history that moves the file aside, and the sign-out from that page.
#include "shells_fixture.h"

#include "shells/unusable_database_app.h"

#include "screens/unusable_database/unusable_database_page.h"
#include "screens/unusable_database/unusable_database_texts.h"

#include "lorvo_db/sqlite_connection.h"
#include "lorvo_db/unusable_database.h"
#include "platform/paths/paths_platform.h"
#include "runtime/manual_clock.h"
#include "zorpa_components/alert.h"
#include "zorpa_components/button.h"
#include "zorpa_components/toast.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>

#include <functional>

namespace {

using namespace lorvo_app;
using lorvo_db::UnusableDatabaseReason;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// One kind of unusable file: name labels the trace, write creates the file at the given path, and
// reason is what the page must show.
struct UnusableFile {
  const char *name;
  std::function<void(const QString &file)> write;
  UnusableDatabaseReason reason;
};

const std::vector<UnusableFile> kUnusableFiles = {
    {"not a database",
     [](const QString &file) {
       QFile out(file);
       ASSERT_TRUE(out.open(QIODevice::WriteOnly));
       // Plain text repeated 100 times gives a file with no SQLite header.
       out.write(QByteArray("these are my notes, not a database\n").repeated(100));
     },
     UnusableDatabaseReason::notADatabase},
    {"a newer program's database",
     [](const QString &file) {
       auto db = lorvo_db::SqliteConnection::open(file.toStdString());
       db.execute("CREATE TABLE future (x TEXT)");
       // A real SQLite file with a user_version set so that its expected reason is newerVersion.
       db.execute("PRAGMA user_version = 2");
     },
     UnusableDatabaseReason::newerVersion},
};

QByteArray bytesOf(const QString &path) {
  QFile file(path);
  // A missing or unreadable file gives an empty array, so comparing with the bytes taken before
  // also catches a move or a removal.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UnusableDatabaseShellTest : public shells_test::ShellsFixture {
protected:
  void SetUp() override {
    ShellsFixture::SetUp();
    // today() reads this wall time, and the moved file's name depends on it.
    clock->setWallTime(std::chrono::system_clock::now());
    folder = services().find<platform::PathsPlatform>()->libraryFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    file = folder + QStringLiteral("/app_db_v1.sqlite");
  }

  // Signs in on the unusable file and waits for its page.
  UnusableDatabaseApp *signInOnUnusableFile() {
    mountRoot(fakePages());
    // Returns nullptr instead of asserting, so callers give their own message.
    if (!waitForSignedOutRoot() ||
        !waitUntil([this] { return window->currentFrame().size() == QSize(450, 600); })) {
      return nullptr;
    }
    // The compact home page makes the window 320 x 120 as the signed-in core is built; the
    // window is at that size already, so only the page's own size can change it.
    runTask(window->setFrame(QRect(100, 100, 320, 120)));
    // Stores the small home page so that the signed-in start would keep the window at 320 x 120
    // had the page not resized it.
    runTask(
        core->appSettingsBloc->updateAppSettingsBuilder([](const lorvo_db::AppSettings &settings) {
          lorvo_db::AppSettings compact = settings;
          compact.homePageType = lorvo_db::HomePageType::small;
          return compact;
        }));
    signIn();
    return waitForShell<UnusableDatabaseApp>();
  }

  UnusableDatabasePage *pageOf(UnusableDatabaseApp *shell) const {
    // Null for a null shell, so a failed sign-in reaches the caller's assertion instead of
    // crashing.
    return shell == nullptr ? nullptr
                            : qobject_cast<UnusableDatabasePage *>(shell->pageHost()->page());
  }

  static void click(QWidget *widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    drainEvents();
  }

  std::vector<QString> toastTitles() const {
    std::vector<QString> titles;
    // Assumes the root has a ToastRoot.
    for (const auto *toast : root->findChild<zorpa_components::ToastRoot *>()->toasts()) {
      titles.push_back(toast->title());
    }
    return titles;
  }

  // The day of the application clock, which names the moved file.
  QDate today() {
    // fromMSecsSinceEpoch gives local time, so the date is the local day of the manual clock.
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              clock->wallNow().time_since_epoch())
                                              .count())
        .date();
  }
  QString asideName() { return lorvo_db::unusableDatabaseAsideName(file, today()); }

  static std::int64_t recordingRows(const AuthenticatedCore &core) {
    // Counts through the signed-in core's own connection, which proves the dictation landed in the
    // new history.
    return runTask(core.database->connection()->read([](lorvo_db::SqliteConnection &db) {
      auto statement = db.prepare("SELECT count(*) FROM recordings");
      statement.step();
      return statement.int64(0);
    }));
  }

  runtime::ScopedManualClock clock;
  QString folder;
  QString file;
};

TEST_F(UnusableDatabaseShellTest, ShowsTheFileAndWhyThenANewHistoryMovesItAsideAndDictates) {
  for (const UnusableFile &kind : kUnusableFiles) {
    SCOPED_TRACE(kind.name);
    // Dropping the whole tree and draining lets the previous kind's core let go of its file before
    // the folder is wiped.
    host.reset();
    drainEvents();
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    kind.write(file);
    const QByteArray before = bytesOf(file);
    UnusableDatabaseApp *shell = signInOnUnusableFile();
    ASSERT_NE(shell, nullptr) << "the window stays on the spinner";
    UnusableDatabasePage *page = pageOf(shell);
    ASSERT_NE(page, nullptr);
    const auto &texts = UnusableDatabaseTexts::forLanguage("de");
    auto *fileAlert = page->findChild<zorpa_components::Alert *>("unusableDatabaseFile");
    ASSERT_NE(fileAlert, nullptr);
    // Zero-width spaces inside the shown path are removed before comparing it with the plain path.
    EXPECT_EQ(fileAlert->subtitleLabel()->text().remove(QChar(0x200B)), file);
    EXPECT_EQ(page->findChild<QLabel *>("unusableDatabaseReason")->text(),
              texts.reason(kind.reason));
    EXPECT_TRUE(page->findChild<QLabel *>("unusableDatabaseWayOn")
                    ->text()
                    .contains(QFileInfo(asideName()).fileName()));
    // The page brings the window back to 450 x 600 from the compact frame set during sign-in.
    EXPECT_TRUE(waitUntil([this] { return window->currentFrame().size() == QSize(450, 600); }));
    // Handled: no crash report, and nothing has touched the file.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_FALSE(QFileInfo::exists(asideName()));

    click(page->startNewHistoryButton());
    AuthenticatedApp *signedIn = waitForShell<AuthenticatedApp>();
    ASSERT_NE(signedIn, nullptr);
    EXPECT_EQ(bytesOf(asideName()), before) << "the old file is kept under the dated name";
    // A new database replaced the file at the old path.
    EXPECT_NE(bytesOf(file), before);
    EXPECT_EQ(toastTitles(), std::vector<QString>{texts.newHistoryTitle()});

    shells_test::dictateInWindow(*signedIn, clock);
    EXPECT_TRUE(waitUntil([&] { return recordingRows(*signedIn->core()) == 1; }));
    EXPECT_TRUE(failures.empty()) << failures.front();
    // The next kind starts signed out again.
    runTask(auth().removeSession());
    ASSERT_NE(waitForShell<LoginApp>(), nullptr);
  }
}

TEST_F(UnusableDatabaseShellTest, SigningOutFromThePageLeavesTheFileAsItWas) {
  // Only the first kind, a text file, is used here.
  kUnusableFiles.front().write(file);
  const QByteArray before = bytesOf(file);
  UnusableDatabaseApp *shell = signInOnUnusableFile();
  ASSERT_NE(shell, nullptr);

  click(pageOf(shell)->signOutButton());
  ASSERT_NE(waitForShell<LoginApp>(), nullptr);
  EXPECT_EQ(shownPage(), "overview");
  EXPECT_FALSE(auth().session().value().session().has_value());
  EXPECT_EQ(bytesOf(file), before);

  // Signing in again asks again.
  signIn();
  ASSERT_NE(waitForShell<UnusableDatabaseApp>(), nullptr);
  EXPECT_EQ(bytesOf(file), before);
  // The only file left is the original: neither the sign-out nor the second sign-in moved anything
  // aside.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"app_db_v1.sqlite"});
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(UnusableDatabaseShellTest, AMoveThatFailsIsToldAndKeepsTheFileAndThePage) {
  kUnusableFiles.front().write(file);
  const QByteArray before = bytesOf(file);
  // Every name of the day is taken already.
  for (int number = 1; number <= 1000; ++number) {
    QFile taken(lorvo_db::unusableDatabaseAsideName(file, today(), number));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  }
  UnusableDatabaseApp *shell = signInOnUnusableFile();
  ASSERT_NE(shell, nullptr);
  QPointer<UnusableDatabaseApp> shown(shell);

  click(pageOf(shell)->startNewHistoryButton());
  // The QPointer guards against the shell being replaced while the test waits for the move to end.
  ASSERT_TRUE(waitUntil([&] { return !shown.isNull() && !shown->isSettingAside(); }));
  const auto &texts = UnusableDatabaseTexts::forLanguage("de");
  ASSERT_TRUE(waitUntil([&] { return !toastTitles().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<QString>{texts.setAsideFailedTitle()});
  const auto *told = root->findChild<zorpa_components::ToastRoot *>()->toasts().front();
  EXPECT_TRUE(told->subtitle()->contains(file)) << told->subtitle()->toStdString();
  EXPECT_EQ(told->autoCloseDuration(), std::nullopt) << "it stays until the user closes it";
  drainEvents();
  // The same shell still shows, so a failed move starts no signed-in build.
  EXPECT_EQ(shownShell<UnusableDatabaseApp>(), shown.data()) << "no core was built";
  EXPECT_EQ(bytesOf(file), before);
}

} // namespace
