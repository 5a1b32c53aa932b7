/*
 * Shows a page in place of the app when the database file can't be used, offering to set the file
 * aside and start a new history, or to sign out. The constructor mounts the themed app with a home
 * builder whose first page host becomes host_; that host builds the page once placed, and
 * lookChanged builds it again. Starting a new history moves the file in the background, reports
 * the outcome in a toast or the log, and calls onSetAside only on success.
 */
#include "shells/unusable_database_app.h"

#include "screens/unusable_database/unusable_database_page.h"
#include "screens/unusable_database/unusable_database_texts.h"

#include "engine/async.h"
#include "zorpa_components/toast.h"
#include "runtime/clock.h"
#include "runtime/tasks.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <chrono>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcUnusableDatabase, "lorvo.shells.database")

namespace {

// Long enough to read the path where the old file is kept.
constexpr std::chrono::seconds kNewHistoryToastDuration{10};

// The date comes from runtime::Clock's wall time rather than QDate::currentDate, so the aside name
// follows whatever clock is current.
QDate today() {
  const auto now = runtime::Clock::current().wallNow();
  return QDateTime::fromMSecsSinceEpoch(
             std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count())
      .date();
}

void tell(QWidget *context, const QString &title, const QString &text,
          zorpa_components::ToastType type, bool autoClose) {
  zorpa_components::ToastRoot *toasts = zorpa_components::ToastRoot::of(context);
  // Without a toast root above context, the message only reaches the log.
  if (toasts == nullptr) {
    qCInfo(lcUnusableDatabase).noquote() << title << text;
    return;
  }
  zorpa_components::ToastBuilder::showGlassyToast(*toasts, title, text, type, autoClose,
                                                  kNewHistoryToastDuration);
}

} // namespace

UnusableDatabaseApp::UnusableDatabaseApp(
    const lorvo_db::UnusableDatabaseError &error, zorpa_auth::ZorpaAuthLoginController login,
    std::function<void()> onSetAside, QWidget *parent,
    std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils)
    : ThemedShell(std::move(windowUtils), parent), file_(QString::fromStdString(error.file())),
      reason_(error.reason()), login_(std::move(login)), onSetAside_(std::move(onSetAside)) {
  setObjectName(QStringLiteral("unusableDatabaseApp"));
  auto *slot = new QWidget(this);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(slot);
  mountApp(slot, [this] {
    auto *host = new PageHost([this](PageHost &placed) {
      // Only the host kept in host_ shows the page when placed; hosts made later for other routes
      // stay empty.
      if (&placed == host_) {
        showPage();
      }
    });
    // The kit root makes its home view again for every named route; the first one is the page
    // host of the shell.
    if (!host_) {
      host_ = host;
    }
    return host;
  });
}

void UnusableDatabaseApp::showPage() {
  if (!host_) {
    return;
  }
  // The page, and the aside name it shows, are built anew on each call, so the name uses the date
  // of that call.
  host_->showPage([this](QWidget *parent) {
    return new UnusableDatabasePage(
        UnusableDatabasePageOptions{
            .file = file_,
            .reason = reason_,
            .asideName = QFileInfo(lorvo_db::unusableDatabaseAsideName(file_, today())).fileName(),
            .startNewHistory = [this] { startNewHistory(); },
            .signOut =
                [login = login_] { runtime::fireAndForget(login.signOut(), "signing out"); }},
        parent);
  });
}

void UnusableDatabaseApp::lookChanged() {
  // The page takes its colours and texts when it is made: show it again in the new look.
  showPage();
}

void UnusableDatabaseApp::startNewHistory() {
  // A second request while a move runs is ignored; the flag clears only when the task resumes with
  // the shell still alive.
  if (settingAside_) {
    return;
  }
  settingAside_ = true;
  runtime::fireAndForget(setAside(this, file_), "starting with a new history");
}

QCoro::Task<> UnusableDatabaseApp::setAside(QPointer<UnusableDatabaseApp> self, QString file) {
  const QDate day = today();
  QString aside;
  QString failure;
  // A named task: GCC 12 destroys a lambda's captures twice when the awaited temporary holds it.
  QCoro::Task<QString> moving = engine::runInBackground(
      [file, day] { return lorvo_db::setAsideUnusableDatabase(file, day); });
  try {
    aside = co_await std::move(moving);
  } catch (const std::exception &error) {
    failure = QString::fromStdString(error.what());
  }
  // The shell may be destroyed during the move; then the outcome is neither logged nor shown, and
  // self is not used.
  if (!self) {
    co_return;
  }
  self->settingAside_ = false;
  const UnusableDatabaseTexts &texts = UnusableDatabaseTexts::of(self->lorvoApp());
  // On failure the error toast doesn't close by itself and onSetAside isn't called, so the page
  // stays for another try.
  if (!failure.isEmpty()) {
    qCWarning(lcUnusableDatabase).noquote() << failure;
    tell(self, texts.setAsideFailedTitle(), texts.setAsideFailedText(failure),
         zorpa_components::ToastType::error, false);
    co_return;
  }
  qCInfo(lcUnusableDatabase).noquote() << "Moved the unusable database" << file << "to" << aside;
  tell(self, texts.newHistoryTitle(), texts.newHistoryText(aside),
       zorpa_components::ToastType::info, true);
  // Last: the loader may replace this shell at once.
  const std::function<void()> onSetAside = self->onSetAside_;
  if (onSetAside) {
    onSetAside();
  }
}

} // namespace lorvo_app
