// Which cores live as the session changes, on real cores and the development backend: sign-in,
// a token refresh with the same session id, sign-out, and a server change while a signed-in core
// is being built. Each checks what is shown, what is stored and what is kept, and that no
// callback reaches a core or a follower that is gone.
#include "core_test_fixture.h"

#include "cores/session_core_follower.h"

#include "chordwatch/utils/physical_keyboard_helper.h"
#include "lorvo_db/recordings_table_companion.h"
#include "testing/event_loop.h"

namespace lorvo_app::testing {
namespace {

using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

class CoreReplacementTest : public CoresTest {
protected:
  CoreReplacementTest() { app = buildApp(); }

  // A follower on `server` that records what it is asked to show.
  std::unique_ptr<SessionCoreFollower> follow(const std::shared_ptr<ServerCore> &server) {
    auto follower = std::make_unique<SessionCoreFollower>(
        app, server, AuthenticatedCoreServices{},
        [this](const SessionCoreView &view) {
          ++showCount;
          if (const auto *core = std::get_if<std::shared_ptr<AuthenticatedCore>>(&view)) {
            ++authenticatedShows;
            lastAuthenticated = *core;
          }
        },
        [this](std::exception_ptr error) {
          failures.push_back(runtime::describeError(error));
        });
    follower->listen();
    return follower;
  }

  static std::shared_ptr<AuthenticatedCore>
  shownAuthenticated(const SessionCoreFollower &follower) {
    const auto *core = std::get_if<std::shared_ptr<AuthenticatedCore>>(&follower.shown());
    return core ? *core : nullptr;
  }
  static bool showsLogin(const SessionCoreFollower &follower) {
    return std::holds_alternative<std::shared_ptr<LoginCore>>(follower.shown());
  }

  // One stored dictation of `core`'s application session.
  void storeDictation(const AuthenticatedCore &core) {
    const auto id = lorvo_db::RecordingId::generate();
    runTask(
        core.database->recordingsDao().insertRecording(lorvo_db::RecordingsTableCompanion::insert(
            lorvo_db::CloudRecordingId{id.id}, core.appSession.id, QStringLiteral("model"),
            QStringLiteral("Guten Morgen"), lorvo_db::RecordingFileType::aacLc,
            lorvo_db::Duration(std::chrono::seconds(2)), id)));
  }

  std::shared_ptr<AppCore> app;
  int showCount = 0;
  int authenticatedShows = 0;
  std::weak_ptr<AuthenticatedCore> lastAuthenticated;
  std::vector<std::string> failures;
};

TEST_F(CoreReplacementTest, SignInReplacesTheLoginCoreWithASignedInCore) {
  const auto server = buildServer();
  auto follower = follow(server);
  ASSERT_TRUE(waitUntil([&] { return showsLogin(*follower); }));
  const int sessionsBefore = rowCount("app_sessions");

  const auto &login = std::get<std::shared_ptr<LoginCore>>(follower->shown());
  login->signInEmailBloc->emailController.setText(QString::fromLatin1(kEmail));
  login->signInEmailBloc->passwordController.setText(QString::fromLatin1(kPassword));
  runtime::fireAndForget(login->signInEmailBloc->signIn(), "signing in");

  ASSERT_TRUE(waitUntil([&] { return shownAuthenticated(*follower) != nullptr; }));
  const auto core = shownAuthenticated(*follower);
  const auto state = server->authBloc->apiController().session().value();
  ASSERT_TRUE(state.isSignedIn());
  EXPECT_EQ(follower->shownSessionId(), state.session()->id);
  EXPECT_EQ(keychain->items().count(kSessionKey), 1u) << "the session is stored";
  EXPECT_EQ(rowCount("app_sessions"), sessionsBefore + 1);
  EXPECT_EQ(core->appSession.id, core->dictationBloc->session().id);
  EXPECT_TRUE(failures.empty());
}

TEST_F(CoreReplacementTest, ATokenRefreshWithTheSameSessionIdKeepsTheCoreAndItsHistory) {
  const auto opened = storeSignedInSession();
  const auto server = buildServer();
  auto follower = follow(server);
  ASSERT_TRUE(waitUntil([&] { return shownAuthenticated(*follower) != nullptr; }));
  const auto core = shownAuthenticated(*follower);
  storeDictation(*core);
  const int sessionsBefore = rowCount("app_sessions");
  const int shownBefore = showCount;
  const std::string storedBefore = keychain->items().at(kSessionKey);

  const auto renewed = runTask(server->authBloc->apiController().refreshSession());
  ASSERT_TRUE(renewed.has_value());
  EXPECT_EQ(renewed->id, opened.id);
  drainEvents();
  ASSERT_TRUE(server->authBloc->apiController().session().value().isRenewal());

  EXPECT_EQ(shownAuthenticated(*follower), core) << "the same core stays";
  EXPECT_EQ(showCount, shownBefore);
  EXPECT_FALSE(follower->isBuilding());
  EXPECT_EQ(rowCount("app_sessions"), sessionsBefore) << "no new application session";
  EXPECT_EQ(rowCount("recordings"), 1) << "the history is kept";
  EXPECT_NE(keychain->items().at(kSessionKey), storedBefore) << "the renewed session is stored";
  // The backend component's requests carry the new token.
  runTask(core->userBloc->refreshData());
  EXPECT_EQ(dev_backend::findHeader(backend.requests().back().headers, "authorization"),
            QByteArray::fromStdString("Bearer " + renewed->token));
}

TEST_F(CoreReplacementTest, SignOutReplacesTheSignedInCoreWithALoginCore) {
  storeSignedInSession();
  const auto server = buildServer();
  auto follower = follow(server);
  ASSERT_TRUE(waitUntil([&] { return shownAuthenticated(*follower) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return lastAuthenticated.lock() != nullptr; }));

  runTask(server->authBloc->loginController().signOut());
  ASSERT_TRUE(waitUntil([&] { return showsLogin(*follower); }));
  EXPECT_EQ(keychain->items().count(kSessionKey), 0u) << "the stored session is deleted";
  EXPECT_EQ(follower->shownSessionId(), std::nullopt);
  drainEvents();
  EXPECT_TRUE(lastAuthenticated.expired()) << "the signed-in core is dropped whole";
  EXPECT_EQ(keys->openListens(), 0u) << "its hotkey listen ended with it";
}

TEST_F(CoreReplacementTest, AServerChangeWhileASignedInCoreIsBuiltDropsThatBuild) {
  storeSignedInSession();
  auto oldServer = buildServer();
  auto oldFollower = follow(oldServer);
  // The stored session is read and the signed-in build starts; the user picks another server
  // before it is ready, so the loader of the old server core goes.
  ASSERT_TRUE(waitUntil([&] { return oldFollower->isBuilding(); }));
  ASSERT_EQ(authenticatedShows, 0);
  oldFollower.reset();
  oldServer.reset();

  const auto newServer = buildServer();
  auto newFollower = follow(newServer);
  ASSERT_TRUE(waitUntil([&] { return shownAuthenticated(*newFollower) != nullptr; }));
  const auto core = shownAuthenticated(*newFollower);
  drainEvents();
  EXPECT_EQ(authenticatedShows, 1) << "only the new follower showed a signed-in core";
  EXPECT_EQ(lastAuthenticated.lock(), core);
  EXPECT_EQ(core->userBloc->backend, newServer->backendBloc);
  EXPECT_EQ(rowCount("recordings"), 0);
  EXPECT_TRUE(failures.empty());
  // The keychain holds one session for every server: the new core uses the stored one.
  EXPECT_EQ(keychain->items().count(kSessionKey), 1u);
}

// Followers and their cores dropped again and again while session values and key events
// arrive; AddressSanitizer reports any callback that reaches what is gone.
TEST_F(CoreReplacementTest, FollowersDroppedWhileSessionsChangeLeaveNothingBehind) {
  storeSignedInSession();
  int refreshing = 0;
  for (int round = 0; round < 5; ++round) {
    auto server = buildServer();
    auto follower = follow(server);
    for (int i = 0; i <= round; ++i) {
      drainEvents();
    }
    keys->send({chordwatch::PhysicalKeyboardHelper::fromPlatformKeyCode(54),
                chordwatch::HotkeyEventType::down});
    server->authBloc->apiController().publish(zorpa_auth::AuthSessionState::loading());
    if (round % 2 == 0) {
      ++refreshing;
      runtime::fireAndForget(
          [](std::shared_ptr<ServerCore> s, int &running) -> QCoro::Task<> {
            try {
              co_await s->authBloc->apiController().refreshSession();
            } catch (...) {
            }
            --running;
          }(server, refreshing),
          "refreshing");
    }
    follower.reset();
  }
  ASSERT_TRUE(waitUntil([&] { return refreshing == 0; }));
  drainEvents();
  EXPECT_EQ(keys->openListens(), 0u);
}

} // namespace
} // namespace lorvo_app::testing
