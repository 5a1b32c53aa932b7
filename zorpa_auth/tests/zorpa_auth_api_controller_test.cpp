/*
 * Tests ZorpaAuthApiController, which reads the stored session from the secure store when it
 * starts, publishes session states, and writes or deletes the stored item through setSession and
 * removeSession. It also supplies the authorization interceptor used by the backend API. The
 * fixture provides a development backend and a simulated keychain, and its clock is moved with
 * setClockBefore and passExpiryOf, which decides whether a request finds the session valid or
 * expired. The interceptor adds the bearer token, renews an expired session before sending, and
 * after a 401 on a request with the session's own token asks for one renewal and sends once more.
 * Requests running at the same moment share one renewal, and a refused renewal ends the session a
 * single time.
 */
#include "zorpa_auth/zorpa_auth_api_controller.h"

#include "auth_test_support.h"

#include "lorvo_server/lorvo_backend_api.h"
#include "runtime/tasks.h"

#include <functional>

namespace zorpa_auth {
namespace {

using namespace std::chrono_literals;
using test::sessionOf;
using testing_support::runTask;
using testing_support::waitUntil;
namespace paths = dev_backend::paths;
using Kind = AuthSessionState::Kind;

// Reduces recorded states to their kinds, so that a whole published sequence can be compared in
// one expectation.
std::vector<Kind> kinds(const std::vector<AuthSessionState> &states) {
  std::vector<Kind> result;
  for (const auto &state : states) {
    result.push_back(state.kind());
  }
  return result;
}

class ControllerTest : public test::AuthFixture {
protected:
  // A signed-in controller whose session the backend knows, with the clock before its expiry.
  std::unique_ptr<ZorpaAuthApiController> signedInController() {
    // The backend must know the session for bearer checks and renewals to succeed, and the clock
    // is set before its expiry so the load keeps it. The item is seeded before the controller is
    // made, because the stored session is read when the controller starts.
    session = sessionOf(backend.createSession(test::kEmail));
    setClockBefore(session);
    keychain->seed(test::kItem, session.encode());
    auto controller = loadedController();
    EXPECT_EQ(controller->currentSession(), session);
    return controller;
  }

  // Every API made here passes its requests through this controller's interceptor, which is where
  // tokens and renewals happen.
  lorvo_server::LorvoBackendApi backendApi(ZorpaAuthApiController &controller) {
    return lorvo_server::LorvoBackendApi::create(backend.baseUrl(),
                                                 {controller.createAuthorizationInterceptor()});
  }

  // Three settings requests sent at once while the renewal answers late, so that every one of
  // them meets it running; their statuses once all have answered.
  std::vector<int> threeRequestsDuringASlowRenewal(ZorpaAuthApiController &controller) {
    // The 100 ms delay on the next refresh keeps the renewal in flight while all three requests
    // start.
    dev_backend::ScriptedReply slow;
    slow.delay = 100ms;
    backend.scriptNext(paths::kRefreshSession, slow);
    const auto api = backendApi(controller);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
      // fireAndForget starts each coroutine without awaiting it, so the three run concurrently.
      // The API is taken by value, and statuses by reference, which stays valid because the wait
      // below lasts until all three have pushed.
      runtime::fireAndForget(
          [](lorvo_server::LorvoBackendApi api, std::vector<int> &out) -> QCoro::Task<> {
            const auto response = co_await api.userV1GetUserSettingsGet();
            out.push_back(response.statusCode);
          }(api, statuses));
    }
    // Statuses arrive in completion order, so callers compare only equal statuses.
    EXPECT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
    return statuses;
  }

  // Set by signedInController. Tests read its id and token to build the expected headers and
  // states.
  AuthSession session;
};

TEST_F(ControllerTest, FirstLoadEndsSignedInOrSignedOut) {
  const AuthSession stored{"s1", "t1", DateTime::utc(2030, 1, 1)};
  const AuthSession expired{"s2", "t2", DateTime::utc(2020, 1, 1)};
  // The 2025 wall time falls after the expired session's 2020 expiry and before the stored
  // session's 2030 one.
  clock->setWallTime(DateTime::utc(2025, 1, 1).toSystemTime());
  struct Case {
    const char *what;
    std::optional<std::string> item;
    bool readFails;
    std::optional<AuthSession> expected;
  };
  // The unreadable item is truncated JSON. The failing keychain holds a valid item but refuses
  // every read, which must end signed out just as an empty store does.
  const Case cases[] = {
      {"nothing stored", std::nullopt, false, std::nullopt},
      {"a valid session", stored.encode(), false, stored},
      {"an expired session", expired.encode(), false, std::nullopt},
      {"an unreadable item", std::string("{\"id\":\"s3\""), false, std::nullopt},
      {"a failing keychain", stored.encode(), true, std::nullopt},
  };
  for (const auto &c : cases) {
    // A new simulated keychain per case, so one case's seed or failure cannot reach the next.
    keychain = std::make_shared<platform::SimulatedSecureStorage>();
    if (c.item) {
      keychain->seed(test::kItem, *c.item);
    }
    // Passing nullopt clears the read failure, so only the last case's reads fail.
    keychain->setFailure(platform::SimulatedSecureStorage::Operation::Read,
                         c.readFails ? std::optional<std::string>("keyring locked") : std::nullopt);
    states.clear();
    ZorpaAuthApiController controller(backend.authBaseUrl(), secureStore());
    record(controller);
    // States are published asynchronously; the first load is over once the last recorded state is
    // no longer loading.
    ASSERT_TRUE(waitUntil([&] { return !states.empty() && !states.back().isLoading(); })) << c.what;
    EXPECT_EQ(states.back().session(), c.expected) << c.what;
    EXPECT_EQ(states.back().isSignedOut(), !c.expected) << c.what;
    EXPECT_EQ(controller.currentSession(), c.expected) << c.what;
    // The load never rewrites or deletes the stored item, even an expired or unreadable one.
    if (c.item) {
      EXPECT_EQ(keychain->items().at(test::kItem), *c.item) << c.what << ": the item stays";
    }
  }
}

TEST_F(ControllerTest, SetSessionPublishesThenStoresAndTellsARenewalFromASignIn) {
  // Nothing is stored, so the first recorded state is signedOut, which is why five states are
  // expected for four calls.
  auto controller = loadedController();
  record(*controller);
  const AuthSession first{"s1", "t1", DateTime::utc(2030, 1, 1)};
  runTask(controller->setSession(first));
  EXPECT_EQ(keychain->items().at(test::kItem), first.encode());
  // Same id with a new token and expiry is published as renewed. A different id, as in other
  // below, counts as a new sign-in.
  const AuthSession renewed{"s1", "t1b", DateTime::utc(2030, 2, 1)};
  runTask(controller->setSession(renewed));
  const AuthSession other{"s2", "t2", DateTime::utc(2030, 3, 1)};
  runTask(controller->setSession(other));
  runTask(controller->removeSession());
  EXPECT_FALSE(keychain->items().contains(test::kItem));
  // setSession and removeSession store synchronously, but states may arrive later, so the test
  // waits for all five.
  ASSERT_TRUE(waitUntil([&] { return states.size() == 5; }));
  EXPECT_EQ(kinds(states), (std::vector<Kind>{Kind::signedOut, Kind::signedIn, Kind::renewed,
                                              Kind::signedIn, Kind::signedOut}));
  EXPECT_EQ(states[2].session(), renewed);
}

TEST_F(ControllerTest, ASignedInRequestCarriesTheBearerToken) {
  auto controller = signedInController();
  const auto reply = runTask(backendApi(*controller).authV1UserGetUserGet());
  ASSERT_EQ(reply.statusCode, 200);
  EXPECT_EQ(reply.body->user.email, test::kEmail);
  EXPECT_EQ(backend.requestsTo(paths::kGetUser).at(0).header("Authorization"),
            QByteArray::fromStdString("Bearer " + session.token));
  // A valid session is used as it is: no renewal is sent before the request.
  EXPECT_TRUE(backend.requestsTo(paths::kRefreshSession).empty());
}

TEST_F(ControllerTest, AnExpiredSessionIsRenewedBeforeTheRequest) {
  auto controller = signedInController();
  record(*controller);
  // Clearing the log leaves only this request's traffic, so the exact order of the two requests
  // can be checked.
  passExpiryOf(session);
  backend.clearLog();

  const auto reply = runTask(backendApi(*controller).authV1UserGetUserGet());
  EXPECT_EQ(reply.statusCode, 200);
  ASSERT_EQ(backend.requests().size(), 2u);
  EXPECT_EQ(backend.requests()[0].path, paths::kRefreshSession);
  EXPECT_EQ(backend.requests()[1].path, paths::kGetUser);

  const auto renewedAtServer = backend.session(session.id);
  ASSERT_TRUE(controller->currentSession().has_value());
  EXPECT_EQ(controller->currentSession()->id, session.id);
  // The renewal keeps the id and token and takes only the new expiry from the server's record, at
  // millisecond precision.
  EXPECT_EQ(controller->currentSession()->token, session.token);
  EXPECT_EQ(controller->currentSession()->expiresAt.toSystemTime(),
            std::chrono::time_point_cast<std::chrono::milliseconds>(renewedAtServer->expiresAt));
  // The renewed session is also written back to the store, so a later start reads the new expiry.
  EXPECT_EQ(keychain->items().at(test::kItem), controller->currentSession()->encode());
  ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));
  // The initial signedIn state plus one renewal; the renewal must not be reported as a fresh
  // sign-in.
  EXPECT_TRUE(states.back().isRenewal()) << "a renewal is not a new sign-in";
}

// A request that carried the session's token and got 401 asks for one renewal. Renewed, it is
// sent once more, whatever that second reply; refused, the session ends: the stored session is
// deleted, signed out is published and sessionEnded() says why.
TEST_F(ControllerTest, AnUnauthorizedReplyRenewsOnceThenSendsAgainOrEndsTheSession) {
  // serverSide prepares the server before the request, requests is how often the settings request
  // reaches the server, and ends says whether the session must end.
  struct Case {
    const char *what;
    std::function<void(dev_backend::DevBackend &, const AuthSession &)> serverSide;
    int finalStatus;
    std::size_t requests;
    bool ends;
  };
  const Case cases[] = {
      {"the server ended the token but renews the session",
       [](dev_backend::DevBackend &server, const AuthSession &s) { server.expireSession(s.id); },
       200, 2, false},
      {"the server forgot the session (restarted without its data)",
       [](dev_backend::DevBackend &server, const AuthSession &) { server.forgetSessions(); }, 401,
       1, true},
      {"renewed, and refused again: no second renewal",
       [](dev_backend::DevBackend &server, const AuthSession &) {
         dev_backend::ScriptedReply refused;
         refused.status = 401;
         server.scriptAlways(paths::kGetUserSettings, refused);
       },
       401, 2, false},
      {"the renewal fails at the server: the 401 stands and the session stays",
       [](dev_backend::DevBackend &server, const AuthSession &s) {
         server.expireSession(s.id);
         dev_backend::ScriptedReply down;
         down.status = 503;
         server.scriptNext(paths::kRefreshSession, down);
       },
       401, 1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new keychain, since signedInController seeds the item again.
    keychain = std::make_shared<platform::SimulatedSecureStorage>();
    auto controller = signedInController();
    std::vector<int> ended;
    runtime::Lifetime listening;
    controller->sessionEnded().listen(listening, [&](int status) { ended.push_back(status); });
    // Runs after the controller has loaded, so the load itself still sees a working session.
    c.serverSide(backend, session);
    backend.clearLog();

    const auto reply = runTask(backendApi(*controller).userV1GetUserSettingsGet());
    EXPECT_EQ(reply.statusCode, c.finalStatus);
    // Each case sends exactly one renewal, whether it succeeds, is refused or fails.
    EXPECT_EQ(backend.requestsTo(paths::kRefreshSession).size(), 1u);
    const auto sent = backend.requestsTo(paths::kGetUserSettings);
    ASSERT_EQ(sent.size(), c.requests);
    // The resent request carries the same token as the first, since a renewal keeps the token.
    for (const auto &request : sent) {
      EXPECT_EQ(request.header("authorization"),
                QByteArray::fromStdString("Bearer " + session.token));
    }
    if (c.ends) {
      EXPECT_EQ(controller->currentSession(), std::nullopt);
      EXPECT_TRUE(controller->session().value().isSignedOut());
      EXPECT_FALSE(keychain->items().contains(test::kItem)) << "the stored session is deleted";
      ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
      EXPECT_EQ(ended, (std::vector<int>{401}));
    } else {
      ASSERT_TRUE(controller->currentSession().has_value());
      EXPECT_EQ(controller->currentSession()->id, session.id);
      EXPECT_TRUE(keychain->items().contains(test::kItem));
      // Lets any queued sessionEnded emission run before checking that none came.
      testing_support::drainEvents();
      EXPECT_TRUE(ended.empty());
    }
    // scriptAlways would otherwise keep refusing settings requests in the following cases.
    backend.clearScripts();
  }
}

TEST_F(ControllerTest, OnlyARequestWithTheSessionsOwnTokenIsRenewedAfterA401) {
  auto controller = signedInController();
  // The interceptor is called directly, so only its decision after a 401 is tested, without a real
  // refused request.
  auto interceptor = controller->createAuthorizationInterceptor();
  const QByteArray bearer = QByteArray::fromStdString("Bearer " + session.token);
  struct Case {
    const char *path;
    lorvo_server::HttpHeaders headers;
    bool sentAgain;
  };
  // Only the first case carries the session's own token on an ordinary path. A foreign token, no
  // token, or a sign-in path must produce neither a renewal nor a request to resend.
  const Case cases[] = {
      {"/user/v1/get_user_settings", {{"Authorization", bearer}}, true},
      {"/user/v1/get_user_settings", {{"Authorization", "Bearer mine"}}, false},
      {"/user/v1/get_user_settings", {}, false},
      {"/auth/v1/user/sign_in_email", {{"Authorization", bearer}}, false},
  };
  for (const auto &c : cases) {
    backend.clearLog();
    lorvo_server::HttpRequest sent{"GET", QString::fromStdString(backend.baseUrl()) + c.path,
                                   c.headers, std::nullopt};
    // Returns the request to send again, or nothing when the 401 is to stand.
    const auto again = runTask(interceptor->onUnauthorized(sent));
    EXPECT_EQ(again.has_value(), c.sentAgain) << c.path << " " << c.headers.fields().size();
    EXPECT_EQ(backend.requestsTo(paths::kRefreshSession).size(), c.sentAgain ? 1u : 0u);
    if (again) {
      EXPECT_EQ(again->headers.value("Authorization"), bearer);
      EXPECT_EQ(again->url, sent.url);
    }
  }
  // After these cases the same session is still current.
  EXPECT_EQ(controller->currentSession()->id, session.id);
}

TEST_F(ControllerTest, RequestsRefusedTogetherShareOneRenewalAndEndTheSessionOnce) {
  auto controller = signedInController();
  record(*controller);
  std::vector<int> ended;
  runtime::Lifetime listening;
  controller->sessionEnded().listen(listening, [&](int status) { ended.push_back(status); });
  // The server no longer knows any session, so all three requests are refused and the single
  // renewal is refused too.
  backend.forgetSessions();
  EXPECT_EQ(threeRequestsDuringASlowRenewal(*controller), (std::vector<int>{401, 401, 401}));
  ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
  testing_support::drainEvents();
  EXPECT_EQ(backend.requestsTo(paths::kRefreshSession).size(), 1u);
  EXPECT_EQ(ended.size(), 1u);
  // The three refusals end the session once: one signedOut after the initial signedIn.
  EXPECT_EQ(kinds(states), (std::vector<Kind>{Kind::signedIn, Kind::signedOut}));
  EXPECT_FALSE(keychain->items().contains(test::kItem));
}

TEST_F(ControllerTest, ARefusedRenewalFailsTheRequest) {
  session = sessionOf(backend.createSession(test::kEmail));
  keychain->seed(test::kItem, session.encode());
  setClockBefore(session);
  dev_backend::DevBackend gone;
  ASSERT_TRUE(gone.start());
  // A backend is started and stopped only to obtain an auth URL with nothing listening on it.
  const std::string deadAuth = gone.authBaseUrl();
  gone.stop();
  ZorpaAuthApiController controller(deadAuth, secureStore());
  // The session is read from the keychain, so the load succeeds although the auth server is gone.
  ASSERT_TRUE(waitUntil([&] { return controller.currentSession().has_value(); }));
  passExpiryOf(session);
  // The network error of the renewal propagates out of the request, the request never reaches the
  // main backend, and the session is kept.
  EXPECT_THROW(runTask(backendApi(controller).authV1UserGetUserGet()), lorvo_server::NetworkError);
  EXPECT_EQ(controller.currentSession(), session);
  EXPECT_TRUE(backend.requestsTo(paths::kGetUser).empty());
}

TEST_F(ControllerTest, RenewalOutcomesOtherThanSuccess) {
  struct Case {
    const char *what;
    int status;
    QByteArray body;
    bool requestFails;
    // The service no longer knows the session: it ends.
    bool ends;
  };
  // 401 and 403 refusals end the session. A server error or an empty 2xx keeps it and sends the
  // request without a token. A 2xx without a usable expiry throws, and the request is never sent.
  const Case cases[] = {
      // A refused renewal returns none: the request goes without a token and gets its 401.
      {"renewal refused", 401, R"({"error":{"code":"UNAUTHORIZED","message":"x"}})", false, true},
      {"renewal forbidden", 403, "", false, true},
      {"server error", 500, "", false, false},
      {"empty 2xx", 200, "", false, false},
      {"2xx without expires_at", 200, "{}", true, false},
      {"2xx with null expires_at", 200, R"({"expires_at":null})", true, false},
  };
  for (const auto &c : cases) {
    keychain = std::make_shared<platform::SimulatedSecureStorage>();
    auto controller = signedInController();
    passExpiryOf(session);
    dev_backend::ScriptedReply reply;
    reply.status = c.status;
    reply.body = c.body;
    backend.scriptNext(paths::kRefreshSession, reply);
    backend.clearLog();
    if (c.requestFails) {
      EXPECT_THROW(runTask(backendApi(*controller).authV1UserGetUserGet()),
                   lorvo_server::ModelFormatError)
          << c.what;
      // The format error is raised during the renewal, before the request is sent.
      EXPECT_TRUE(backend.requestsTo(paths::kGetUser).empty()) << c.what;
    } else {
      EXPECT_EQ(runTask(backendApi(*controller).authV1UserGetUserGet()).statusCode, 401) << c.what;
      // When the renewal gives no session, the request goes without a token and meets the
      // backend's own 401.
      EXPECT_FALSE(backend.requestsTo(paths::kGetUser).at(0).header("authorization")) << c.what;
    }
    EXPECT_EQ(backend.requestsTo(paths::kRefreshSession).size(), 1u) << c.what;
    if (c.ends) {
      EXPECT_EQ(controller->currentSession(), std::nullopt) << c.what;
      EXPECT_FALSE(keychain->items().contains(test::kItem)) << c.what;
    } else {
      EXPECT_EQ(controller->currentSession(), session) << c.what << ": nothing changed";
      EXPECT_TRUE(keychain->items().contains(test::kItem)) << c.what;
    }
  }
}

TEST_F(ControllerTest, WhichRequestsGetAToken) {
  auto controller = signedInController();
  auto interceptor = controller->createAuthorizationInterceptor();
  const QByteArray bearer = QByteArray::fromStdString("Bearer " + session.token);
  struct Case {
    const char *path;
    lorvo_server::HttpHeaders headers;
    std::optional<QByteArray> expected;
  };
  // Sign-in, sign-up, SSO and password-reset paths get no token wherever the name appears in the
  // path. A request that already has an Authorization field keeps its own value.
  const Case cases[] = {
      {"/user/v1/get_user_settings", {}, bearer},
      {"/auth/v1/user/sign_in_email", {}, std::nullopt},
      {"/x/sign_up_email/y", {}, std::nullopt},
      {"/auth/sign_in_sso", {}, std::nullopt},
      {"/request_password_reset", {}, std::nullopt},
      {"/main/v1/submit_feedback", {{"Authorization", "Bearer mine"}}, QByteArray("Bearer mine")},
  };
  for (const auto &c : cases) {
    lorvo_server::HttpRequest request{"GET", QString::fromStdString(backend.baseUrl()) + c.path,
                                      c.headers, std::nullopt};
    const auto sent = runTask(interceptor->onRequest(request));
    EXPECT_EQ(sent.headers.value("Authorization"), c.expected) << c.path;
  }
  // Only a field named exactly "Authorization" counts as already authorized.
  lorvo_server::HttpRequest lower{"GET",
                                  QString::fromStdString(backend.baseUrl()) + "/a",
                                  {{"authorization", "Bearer mine"}},
                                  std::nullopt};
  // The lowercase field is not recognised, so the interceptor appends its own field after it, and
  // both are sent.
  EXPECT_EQ(runTask(interceptor->onRequest(lower)).headers.fields(),
            (std::vector<lorvo_server::HttpHeaders::Field>{{"authorization", "Bearer mine"},
                                                           {"Authorization", bearer}}));
}

TEST_F(ControllerTest, SignedOutRequestsGoWithoutATokenAndWithoutARenewal) {
  auto controller = loadedController();
  ASSERT_TRUE(controller->session().value().isSignedOut());
  const auto reply = runTask(backendApi(*controller).authV1UserGetUserGet());
  // Signed out, a request goes bare and its 401 starts no renewal, as there is no session to
  // renew.
  EXPECT_EQ(reply.statusCode, 401);
  EXPECT_FALSE(backend.requestsTo(paths::kGetUser).at(0).header("authorization"));
  EXPECT_TRUE(backend.requestsTo(paths::kRefreshSession).empty());
}

TEST_F(ControllerTest, RequestsThatFindTheSessionExpiredShareOneRenewal) {
  auto controller = signedInController();
  passExpiryOf(session);
  // All three requests wait on the one renewal and then succeed with the unchanged token.
  EXPECT_EQ(threeRequestsDuringASlowRenewal(*controller), (std::vector<int>{200, 200, 200}));
  EXPECT_EQ(backend.requestsTo(paths::kRefreshSession).size(), 1u);
  for (const auto &request : backend.requestsTo(paths::kGetUserSettings)) {
    EXPECT_EQ(request.header("authorization"),
              QByteArray::fromStdString("Bearer " + session.token));
  }
}

TEST_F(ControllerTest, ASignOutDuringARenewalIsNotUndone) {
  auto controller = signedInController();
  passExpiryOf(session);
  dev_backend::ScriptedReply slow;
  slow.delay = 100ms;
  backend.scriptNext(paths::kRefreshSession, slow);
  std::optional<int> status;
  runtime::fireAndForget(
      [](lorvo_server::LorvoBackendApi api, std::optional<int> &out) -> QCoro::Task<> {
        const auto response = co_await api.authV1UserGetUserGet();
        out = response.statusCode;
      }(backendApi(*controller), status));
  // Waiting until the refresh has reached the backend makes the sign-out land while the renewal is
  // still in flight.
  ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo(paths::kRefreshSession).empty(); }));
  runTask(controller->removeSession());
  ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
  // The renewal's result does not restore the session, so the request is sent without a token.
  EXPECT_EQ(status, 401) << "the request went without the signed-out token";
  EXPECT_TRUE(controller->session().value().isSignedOut());
  EXPECT_FALSE(keychain->items().contains(test::kItem));
}

TEST_F(ControllerTest, DroppingTheControllerWhileARenewalRunsIsSafe) {
  auto controller = signedInController();
  passExpiryOf(session);
  dev_backend::ScriptedReply slow;
  slow.delay = 100ms;
  backend.scriptNext(paths::kRefreshSession, slow);
  const auto api = backendApi(*controller);
  std::optional<int> status;
  runtime::fireAndForget(
      [](lorvo_server::LorvoBackendApi api, std::optional<int> &out) -> QCoro::Task<> {
        const auto response = co_await api.authV1UserGetUserGet();
        out = response.statusCode;
      }(api, status));
  // The controller is destroyed while its renewal is delayed; the API built from its interceptor
  // still finishes the request, which then gets a 401 because there is no session left.
  controller.reset();
  ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
  EXPECT_EQ(status, 401) << "no controller, no session";
}

} // namespace
} // namespace zorpa_auth
