// A dictation whose upload the server refuses with 401, as after a backend restarted without its
// data: the session is renewed once; renewed, the upload goes again and the transcript arrives;
// refused, the session ends: the stored session is deleted, the login overview shows, a toast
// says why, and the recording's file stays on disk.
#include "shells_fixture.h"

#include "zorpa_components/toast.h"

#include <QDirIterator>

namespace {

using namespace lorvo_app;
using shells_test::ShellsFixture;
using testing_support::drainEvents;
using testing_support::waitUntil;
namespace paths = dev_backend::paths;

constexpr const char *kItem = "lorvo_app_credentials_v1.lorvo_auth_session";

class RefusedSessionTest : public ShellsFixture {
protected:
  void SetUp() override {
    clock->setWallTime(std::chrono::system_clock::now());
    ShellsFixture::SetUp();
    keychain = std::dynamic_pointer_cast<platform::SimulatedSecureStorage>(
        services().find<platform::SecureStoragePlatform>());
    ASSERT_NE(keychain, nullptr);
  }

  // Signs Ada in and waits for the signed-in shell.
  AuthenticatedApp *signedInShell() {
    mountRoot(fakePages());
    EXPECT_TRUE(waitForSignedOutRoot());
    session = signIn();
    AuthenticatedApp *shell = waitForShell<AuthenticatedApp>();
    EXPECT_NE(shell, nullptr);
    return shell;
  }

  // The audio files of the recording file store.
  QStringList recordingFiles() const {
    QStringList files;
    QDirIterator it(folders.path() + "/XDG_DATA_HOME/Lorvo/recording_file_store", QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      files << it.next();
    }
    return files;
  }

  std::vector<const zorpa_components::GlassyToast *> sessionEndedToasts() const {
    std::vector<const zorpa_components::GlassyToast *> found;
    if (auto *toasts = root->findChild<zorpa_components::ToastRoot *>()) {
      for (const auto *toast : toasts->toasts()) {
        if (toast->title() == AppLoader::sessionEndedTitle()) {
          found.push_back(toast);
        }
      }
    }
    return found;
  }

  runtime::ScopedManualClock clock;
  std::shared_ptr<platform::SimulatedSecureStorage> keychain;
  zorpa_auth::AuthSession session;
};

TEST_F(RefusedSessionTest, ADictationAfterTheServerForgotTheSessionSignsOutWithAToast) {
  AuthenticatedApp *shell = signedInShell();
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(keychain->items().contains(kItem));
  // The backend was started again on a fresh data folder.
  server.forgetSessions();
  server.clearLog();

  shells_test::dictateInWindow(*shell, clock);
  ASSERT_NE(waitForShell<LoginApp>(), nullptr) << "the login overview replaces the signed-in shell";
  EXPECT_EQ(shownPage(), "overview");
  EXPECT_TRUE(waitUntil([this] { return window->currentFrame().size() == QSize(450, 600); }));
  ASSERT_TRUE(waitUntil([&] { return !sessionEndedToasts().empty(); }));
  drainEvents();
  const auto told = sessionEndedToasts();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.front()->subtitle(), AppLoader::sessionEndedText(401));
  EXPECT_EQ(told.front()->type(), zorpa_components::ToastType::warning);
  EXPECT_EQ(told.front()->autoCloseDuration(), std::nullopt) << "it stays until closed";

  EXPECT_FALSE(keychain->items().contains(kItem)) << "the stored session is deleted";
  EXPECT_EQ(server.requestsTo(paths::kTranscribe).size(), 1u);
  EXPECT_EQ(server.requestsTo(paths::kRefreshSession).size(), 1u) << "one renewal, no more";
  EXPECT_EQ(recordingFiles().size(), 1) << "the recording's file stays on disk";
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(RefusedSessionTest, ADictationWhoseSessionTheServerRenewsIsSentOnceMoreAndKept) {
  AuthenticatedApp *shell = signedInShell();
  ASSERT_NE(shell, nullptr);
  const auto signedInCore = shell->core();
  // The token no longer opens the endpoints, but the session can be renewed.
  server.expireSession(session.id);
  server.clearLog();

  shells_test::dictateInWindow(*shell, clock);
  DictationRecordingController &dictation = signedInCore->dictationBloc->controller();
  ASSERT_TRUE(
      waitUntil([&] { return dictation.status.value() == DictationRecordingStatus::finished; }));
  std::vector<QString> sent;
  for (const auto &request : server.requests()) {
    sent.push_back(request.path);
  }
  EXPECT_EQ(sent,
            (std::vector<QString>{paths::kTranscribe, paths::kRefreshSession, paths::kTranscribe}));
  EXPECT_EQ(shownShell<AuthenticatedApp>(), shell) << "the renewal keeps the signed-in shell";
  EXPECT_EQ(shell->core(), signedInCore);
  EXPECT_TRUE(keychain->items().contains(kItem));
  drainEvents();
  EXPECT_TRUE(sessionEndedToasts().empty());
  EXPECT_TRUE(failures.empty()) << failures.front();
}

} // namespace
