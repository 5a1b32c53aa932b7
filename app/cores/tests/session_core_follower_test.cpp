// Which core the session part of the window shows for the values of the session holder, with
// builds that the test finishes itself.
#include "cores/session_core_follower.h"

#include "engine/async.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using testing_support::drainEvents;
using zorpa_auth::AuthSession;
using zorpa_auth::AuthSessionState;

// Every session shares one expiry, so cases differ only by id and, for renewals, by token.
AuthSession session(const std::string &id, const std::string &token = "token") {
  return AuthSession{id, token, lorvo_server::DateTime::utc(2030, 1, 1)};
}

// `target` is the session id of the core shown or being built, or nullopt for none. Loading always
// shows loading and signed out always builds the login core. A signed-in or renewed value keeps
// the core when its id equals the target, whatever its token, and builds a new one otherwise.
TEST(NextSessionCoreStepTest, FollowsTheSessionIdOfTheNewestSignedInCore) {
  struct Case {
    const char *name;
    AuthSessionState value;
    std::optional<std::string> target;
    SessionCoreStep expected;
  };
  const std::vector<Case> cases = {
      {"loading", AuthSessionState::loading(), std::nullopt, SessionCoreStep::showLoading},
      {"loading while signed in", AuthSessionState::loading(), "s1", SessionCoreStep::showLoading},
      {"signed out", AuthSessionState::signedOut(), std::nullopt, SessionCoreStep::buildLogin},
      {"sign-out", AuthSessionState::signedOut(), "s1", SessionCoreStep::buildLogin},
      {"sign-in", AuthSessionState::signedIn(session("s1")), std::nullopt,
       SessionCoreStep::buildAuthenticated},
      {"renewal of the same session", AuthSessionState::renewed(session("s1", "new")), "s1",
       SessionCoreStep::keep},
      {"the same session published again", AuthSessionState::signedIn(session("s1")), "s1",
       SessionCoreStep::keep},
      {"another session", AuthSessionState::signedIn(session("s2")), "s1",
       SessionCoreStep::buildAuthenticated},
      {"a renewal naming another session", AuthSessionState::renewed(session("s2")), "s1",
       SessionCoreStep::buildAuthenticated},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(nextSessionCoreStep(c.value, c.target), c.expected) << c.name;
  }
}

// A follower whose signed-in builds wait for the test; it counts the cores it makes.
class SessionCoreFollowerTest : public ::testing::Test {
protected:
  // Listening starts in the constructor, so each test begins subscribed to the holder's loading
  // value, which is shown after the first drainEvents.
  SessionCoreFollowerTest() { follower->listen(); }

  // Finishes the signed-in build that began `index`-th (from 0) with a new core.
  std::weak_ptr<AuthenticatedCore> finishBuild(std::size_t index) {
    // The core is made here and only a weak pointer is returned, so a test can tell whether the
    // follower kept the core or dropped it.
    auto core = std::make_shared<AuthenticatedCore>();
    gates.at(index).complete(core);
    gates.at(index) = {}; // the gate holds a copy of its value
    // Lets the waiting build coroutine resume and the follower react before the test checks
    // anything.
    drainEvents();
    return core;
  }

  const AuthenticatedCore *shownAuthenticated() const {
    // Null while loading or the login core is shown.
    const auto *core = std::get_if<std::shared_ptr<AuthenticatedCore>>(&follower->shown());
    return core ? core->get() : nullptr;
  }

  zorpa_utils::DataSubject<AuthSessionState> holder{AuthSessionState::loading()};
  // One gate and one ticket per signed-in build, indexed in the order the builds began.
  std::vector<engine::OneShotResult<std::shared_ptr<AuthenticatedCore>>> gates;
  std::vector<BuildTicket> tickets;
  int loginCores = 0;
  std::vector<SessionCoreView> shownViews;
  std::vector<std::string> failures;
  // The login factory counts the cores it makes. The signed-in builder records its ticket and
  // waits on a gate the test completes or fails. The last two callbacks record each shown view and
  // each reported failure message.
  std::unique_ptr<SessionCoreFollower> follower = std::make_unique<SessionCoreFollower>(
      &holder,
      [this] {
        ++loginCores;
        return std::make_shared<LoginCore>();
      },
      [this](BuildTicket ticket) -> QCoro::Task<std::shared_ptr<AuthenticatedCore>> {
        tickets.push_back(ticket);
        engine::OneShotResult<std::shared_ptr<AuthenticatedCore>> gate;
        // The gate is stored before waiting, so the test can reach it by index while the build is
        // suspended.
        gates.push_back(gate);
        auto core = co_await gate.wait();
        co_return core;
      },
      [this](const SessionCoreView &view) { shownViews.push_back(view); },
      [this](std::exception_ptr error) { failures.push_back(runtime::describeError(error)); });
};

TEST_F(SessionCoreFollowerTest, ShowsLoadingThenTheLoginCoreThenTheSignedInCore) {
  // The initial loading value yields exactly one shown view.
  drainEvents();
  ASSERT_EQ(shownViews.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<LoadingSessionCore>(shownViews[0]));

  holder.add(AuthSessionState::signedOut());
  drainEvents();
  ASSERT_EQ(shownViews.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<LoginCore>>(shownViews[1]));
  EXPECT_EQ(loginCores, 1);

  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_TRUE(follower->isBuilding());
  // While the build is pending the shown view stays the login core, and no third view is recorded
  // until the gate completes.
  EXPECT_EQ(shownViews.size(), 2u) << "the login core stays up while the signed-in one is built";
  const auto core = finishBuild(0);
  ASSERT_EQ(shownViews.size(), 3u);
  EXPECT_EQ(shownAuthenticated(), core.lock().get());
  EXPECT_EQ(follower->shownSessionId(), "s1");
}

TEST_F(SessionCoreFollowerTest, ARenewedSessionKeepsTheSignedInCore) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  const auto core = finishBuild(0);
  const std::size_t shownBefore = shownViews.size();

  // A renewal of the shown session's id is a keep step, so it starts no build and records no new
  // view.
  holder.add(AuthSessionState::renewed(session("s1", "renewed-token")));
  drainEvents();
  EXPECT_EQ(gates.size(), 1u) << "no second signed-in build";
  EXPECT_EQ(shownViews.size(), shownBefore);
  EXPECT_EQ(shownAuthenticated(), core.lock().get());
}

TEST_F(SessionCoreFollowerTest, ARenewalDuringTheBuildKeepsThatBuild) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  holder.add(AuthSessionState::renewed(session("s1", "renewed-token")));
  drainEvents();
  ASSERT_EQ(gates.size(), 1u);
  // A renewal with the same id leaves the pending build's ticket current.
  EXPECT_TRUE(tickets[0].isCurrent());
  const auto core = finishBuild(0);
  EXPECT_EQ(shownAuthenticated(), core.lock().get());
}

TEST_F(SessionCoreFollowerTest, OfOverlappingSignedInBuildsOnlyTheNewestSessionIsShown) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  holder.add(AuthSessionState::signedIn(session("s2")));
  drainEvents();
  ASSERT_EQ(gates.size(), 2u);
  // The second sign-in makes the first build's ticket stale, while both builds stay pending.
  EXPECT_FALSE(tickets[0].isCurrent());

  const auto newer = finishBuild(1);
  // When the stale build finishes last, its core is discarded, and the newer core and session id
  // stay shown.
  const auto older = finishBuild(0); // finishes last, as a slow first build would
  EXPECT_TRUE(older.expired()) << "the superseded core is dropped";
  EXPECT_EQ(shownAuthenticated(), newer.lock().get());
  EXPECT_EQ(follower->shownSessionId(), "s2");
}

TEST_F(SessionCoreFollowerTest, ASignOutDuringTheBuildShowsTheLoginCoreAndDropsTheBuild) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  holder.add(AuthSessionState::signedOut());
  drainEvents();
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<LoginCore>>(follower->shown()));
  const std::size_t shownBefore = shownViews.size();
  // Finishing a build that a sign-out overtook neither shows nor keeps its core, and the login
  // core stays up.
  const auto dropped = finishBuild(0);
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(shownViews.size(), shownBefore);
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<LoginCore>>(follower->shown()));
}

TEST_F(SessionCoreFollowerTest, ASignOutReplacesTheSignedInCore) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  const auto core = finishBuild(0);
  holder.add(AuthSessionState::signedOut());
  drainEvents();
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<LoginCore>>(follower->shown()));
  EXPECT_EQ(follower->shownSessionId(), std::nullopt);
  shownViews.clear();
  // After sign-out no owner holds the signed-in core, so a later sign-in with the same id starts a
  // second build.
  EXPECT_TRUE(core.expired()) << "nothing keeps the replaced core";

  // Signing in again with the same session id builds anew: the old core is gone.
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  EXPECT_EQ(gates.size(), 2u);
}

TEST_F(SessionCoreFollowerTest, AFailedBuildKeepsTheShownCoreAndIsReported) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  const auto first = finishBuild(0);
  holder.add(AuthSessionState::signedIn(session("s2")));
  drainEvents();
  // Failing the second build reports its message once and leaves the first core and its session id
  // shown.
  gates.at(1).fail(std::make_exception_ptr(std::runtime_error("database is locked")));
  drainEvents();
  EXPECT_EQ(failures, (std::vector<std::string>{"database is locked"}));
  EXPECT_EQ(shownAuthenticated(), first.lock().get());
  EXPECT_EQ(follower->shownSessionId(), "s1");

  // The shown core's own session is again one that keeps it.
  holder.add(AuthSessionState::renewed(session("s1", "renewed-token")));
  drainEvents();
  EXPECT_EQ(gates.size(), 2u);
}

TEST_F(SessionCoreFollowerTest, ARetryAfterAFailedBuildBuildsTheCurrentSessionAgain) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  // With no core shown yet, a failed build leaves the loading view up.
  gates.at(0).fail(std::make_exception_ptr(std::runtime_error("file is not a database")));
  drainEvents();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<LoadingSessionCore>(follower->shown()));

  // A retry starts a new build for the holder's current session.
  follower->retry();
  drainEvents();
  ASSERT_EQ(gates.size(), 2u) << "the same session is built again";
  const auto rebuilt = finishBuild(1);
  EXPECT_EQ(shownAuthenticated(), rebuilt.lock().get());
  EXPECT_EQ(follower->shownSessionId(), "s1");

  // Once its core is shown, a retry keeps it.
  follower->retry();
  drainEvents();
  // With s1's core shown, a retry starts no further build.
  EXPECT_EQ(gates.size(), 2u);
}

TEST_F(SessionCoreFollowerTest, NoCallbackReachesTheOwnerOnceTheFollowerIsGone) {
  holder.add(AuthSessionState::signedIn(session("s1")));
  drainEvents();
  const std::size_t shownBefore = shownViews.size();
  // Destroying the follower marks the running build's ticket stale. Neither the build's later
  // completion nor a holder update then reaches any callback, and no login core is made.
  follower.reset();
  EXPECT_FALSE(tickets[0].isCurrent()) << "the running build is told to stop";
  const auto dropped = finishBuild(0);
  holder.add(AuthSessionState::signedOut());
  drainEvents();
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(shownViews.size(), shownBefore);
  EXPECT_EQ(loginCores, 0);
}

} // namespace
} // namespace lorvo_app
