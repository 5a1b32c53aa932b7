/*
 * Drives the login controller of an auth bloc against a development backend and a simulated
 * keychain. The checks cover request bodies, how service replies map to login errors and their
 * German texts, and the order in which sessions are stored and published. SetUp builds the bloc on
 * a controller whose first load is done, records every session state it delivers, then waits for
 * the first delivery and discards it. Each test therefore sees only the states its own calls
 * cause. Backend replies can be scripted per path to send statuses and bodies the real handlers
 * would not, and single keychain operations can be made to fail.
 */
#include "zorpa_auth/auth_api_error.h"
#include "zorpa_auth/zorpa_auth_bloc.h"

#include "auth_test_support.h"

#include "lorvo_server/http_types.h"

#include <functional>
#include <string>
#include <vector>

namespace zorpa_auth {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;
namespace paths = dev_backend::paths;
using Kind = AuthSessionState::Kind;
using Operation = platform::SimulatedSecureStorage::Operation;

class LoginControllerTest : public test::AuthFixture {
protected:
  void SetUp() override {
    AuthFixture::SetUp();
    // loadedController waits until the held state is no longer loading. The bloc takes over that
    // controller.
    auth = std::make_shared<ZorpaAuthBloc>(loadedController());
    record(auth->apiController());
    // The listener receives at least the current value. Waiting for it and clearing it keeps the
    // initial state out of later checks.
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    states.clear();
  }

  const ZorpaAuthLoginController &login() const { return auth->loginController(); }

  // The kinds delivered so far, after the events already queued have run.
  std::vector<Kind> deliveredKinds() {
    // States are delivered through queued events, so those events must run before the recorded
    // list is complete.
    testing_support::drainEvents();
    std::vector<Kind> result;
    for (const auto &state : states) {
      result.push_back(state.kind());
    }
    return result;
  }

  // A scripted reply carrying only a status and a body. Headers stay empty unless a test sets
  // them.
  static dev_backend::ScriptedReply replyWith(int status, QByteArray body) {
    dev_backend::ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  }

  std::shared_ptr<ZorpaAuthBloc> auth;
};

TEST_F(LoginControllerTest, ASignInStoresThenPublishesTheNewSession) {
  const LoginResult result = runTask(login().signInWithEmail(test::kEmail, test::kPassword));
  ASSERT_EQ(result, LoginResult(SuccessfulLoginResult{}));

  // The first request on the sign-in path carries email and password as JSON in that key order.
  const auto sent = backend.requestsTo(paths::kSignIn).at(0);
  EXPECT_EQ(sent.body, R"({"email":"anna@example.test","password":"correct horse battery"})");
  // The stored item decodes to a session the backend really opened, with the same token. That same
  // session is also the controller's current one.
  const auto stored = AuthSession::decode(keychain->items().at(test::kItem));
  const auto opened = backend.session(stored.id);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(stored.token, opened->token);
  EXPECT_EQ(auth->apiController().currentSession(), stored);
  // Only one sign-in publishes here: a loading state first, then signedIn.
  EXPECT_EQ(deliveredKinds(), (std::vector<Kind>{Kind::loading, Kind::signedIn}));
}

// A 307 or 308 would make a client send the body again to the new address.
TEST_F(LoginControllerTest, APasswordIsNotSentOnToAnotherOriginByARedirect) {
  // A second backend stands in for another origin and records any request that reaches it.
  dev_backend::DevBackend elsewhere;
  ASSERT_TRUE(elsewhere.start());
  for (int status : {307, 308}) {
    SCOPED_TRACE(status);
    // An empty redirect reply whose Location points to the sign-in path on the second backend.
    dev_backend::ScriptedReply away = replyWith(status, {});
    away.headers = {{"Location", QByteArray::fromStdString(elsewhere.authBaseUrl()) +
                                     "/v1/user/sign-in-email"}};
    backend.scriptNext(paths::kSignIn, away);
    const LoginResult result = runTask(login().signInWithEmail(test::kEmail, test::kPassword));
    // The redirect is not followed, so the sign-in ends as a failed result instead of a success.
    EXPECT_TRUE(std::holds_alternative<FailedLoginResult>(result));
    // Draining queued events gives any forwarded request time to arrive before the other backend's
    // log is checked.
    testing_support::drainEvents();
    EXPECT_TRUE(elsewhere.requests().empty()) << "the password went to another origin";
  }
  // Neither redirected attempt stored a session.
  EXPECT_TRUE(keychain->items().empty());
}

TEST_F(LoginControllerTest, ASignUpCreatesTheAccountAndSignsIn) {
  const LoginResult result =
      runTask(login().signUpWithEmail("ben@example.test", "Ben", "longenough"));
  ASSERT_EQ(result, LoginResult(SuccessfulLoginResult{}));
  EXPECT_EQ(backend.requestsTo(paths::kSignUp).at(0).body,
            R"({"name":"Ben","email":"ben@example.test","password":"longenough"})");
  ASSERT_TRUE(backend.account("ben@example.test").has_value());
  EXPECT_EQ(backend.account("ben@example.test")->name, "Ben");
  EXPECT_TRUE(auth->apiController().currentSession().has_value());
  EXPECT_EQ(deliveredKinds(), (std::vector<Kind>{Kind::loading, Kind::signedIn}));
}

TEST_F(LoginControllerTest, TheServiceAnswersOfTheBackendBecomeTheirErrorsAndTexts) {
  struct Case {
    const char *what;
    bool signUp;
    std::string email;
    std::string password;
    LoginError error;
    std::string text;
  };
  // Real backend answers: a wrong password and an unknown address both map to invalid credentials,
  // and a short sign-up password maps to its own error. An address already taken keeps the
  // service's code and message as an unknown error.
  const Case cases[] = {
      {"wrong password", false, test::kEmail, "wrong", InvalidCredentialsLoginError{},
       "Deine E-Mail oder dein Passwort ist ungültig."},
      {"unknown address", false, "nobody@example.test", "whatever", InvalidCredentialsLoginError{},
       "Deine E-Mail oder dein Passwort ist ungültig."},
      {"short password", true, "carl@example.test", "short", PasswordTooShortLoginError{},
       "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein."},
      {"taken address", true, test::kEmail, "longenough",
       UnknownLoginError{"USER_ALREADY_EXISTS", "User already exists"},
       "Unbekannter Fehler: User already exists (Code: USER_ALREADY_EXISTS)"},
  };
  for (const auto &c : cases) {
    // Sign-up cases pass a fixed display name, so only the email and password vary.
    const LoginResult result = c.signUp
                                   ? runTask(login().signUpWithEmail(c.email, "Name", c.password))
                                   : runTask(login().signInWithEmail(c.email, c.password));
    ASSERT_TRUE(std::holds_alternative<FailedLoginResult>(result)) << c.what;
    const LoginError &error = std::get<FailedLoginResult>(result).error;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(loginErrorToString(error), c.text) << c.what;
  }
  EXPECT_TRUE(deliveredKinds().empty()) << "a failed sign-in publishes nothing";
  EXPECT_TRUE(keychain->items().empty());
}

TEST_F(LoginControllerTest, ScriptedErrorRepliesAreReadLikeServiceErrors) {
  struct Case {
    const char *what;
    int status;
    QByteArray body;
    LoginError error;
    std::string text;
  };
  // Known codes map the same way whatever the status. Other codes keep their code and message. A
  // body that is not the expected JSON, including an empty one, becomes UNKNOWN_ERROR with the
  // whole body as its message, so the empty case's text has two spaces.
  const Case cases[] = {
      {"invalid credentials", 401,
       R"({"error":{"code":"INVALID_EMAIL_OR_PASSWORD","message":"nope"}})",
       InvalidCredentialsLoginError{}, "Deine E-Mail oder dein Passwort ist ungültig."},
      {"password too short", 400, R"({"error":{"code":"PASSWORD_TOO_SHORT","message":"short"}})",
       PasswordTooShortLoginError{},
       "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein."},
      {"another code", 429, R"({"error":{"code":"RATE_LIMITED","message":"Slow down"}})",
       UnknownLoginError{"RATE_LIMITED", "Slow down"},
       "Unbekannter Fehler: Slow down (Code: RATE_LIMITED)"},
      {"a text that is not JSON", 500, "upstream down",
       UnknownLoginError{"UNKNOWN_ERROR", "upstream down"},
       "Unbekannter Fehler: upstream down (Code: UNKNOWN_ERROR)"},
      {"an empty body", 400, "", UnknownLoginError{"UNKNOWN_ERROR", ""},
       "Unbekannter Fehler:  (Code: UNKNOWN_ERROR)"},
  };
  for (const auto &c : cases) {
    // Each path gets one scripted reply, used up by the sign-in and the sign-up call below.
    for (const char *path : {paths::kSignIn, paths::kSignUp}) {
      backend.scriptNext(path, replyWith(c.status, c.body));
    }
    for (const LoginResult &result :
         {runTask(login().signInWithEmail(test::kEmail, test::kPassword)),
          runTask(login().signUpWithEmail("dora@example.test", "Dora", "longenough"))}) {
      ASSERT_TRUE(std::holds_alternative<FailedLoginResult>(result)) << c.what;
      EXPECT_EQ(std::get<FailedLoginResult>(result).error, c.error) << c.what;
      EXPECT_EQ(loginErrorToString(std::get<FailedLoginResult>(result).error), c.text) << c.what;
    }
  }
  EXPECT_TRUE(deliveredKinds().empty());
}

TEST_F(LoginControllerTest, ReplyFailuresAndAnUnreachableServerRaise) {
  // A 200 reply with no body, or with only a session id, cannot be read as a session. It raises a
  // format error rather than returning a failed result.
  backend.scriptNext(paths::kSignIn, replyWith(200, ""));
  EXPECT_THROW(runTask(login().signInWithEmail(test::kEmail, test::kPassword)),
               lorvo_server::ModelFormatError)
      << "a 2xx reply without a body";
  backend.scriptNext(paths::kSignUp, replyWith(200, R"({"session_id":"s"})"));
  EXPECT_THROW(runTask(login().signUpWithEmail("eve@example.test", "Eve", "longenough")),
               lorvo_server::ModelFormatError);

  EXPECT_TRUE(deliveredKinds().empty());

  // A controller pointed at a port nobody listens on. All three calls raise NetworkError instead
  // of returning a failure value.
  ZorpaAuthLoginController unreachable(std::make_shared<ZorpaAuthApiController>(
      test::unreachableBaseUrl() + "/auth", secureStore()));
  EXPECT_THROW(runTask(unreachable.signInWithEmail(test::kEmail, test::kPassword)),
               lorvo_server::NetworkError);
  EXPECT_THROW(runTask(unreachable.signUpWithEmail(test::kEmail, "Anna", test::kPassword)),
               lorvo_server::NetworkError);
  EXPECT_THROW(runTask(unreachable.requestPasswordReset(test::kEmail)), lorvo_server::NetworkError);
}

TEST_F(LoginControllerTest, ASessionTheKeychainRefusesIsSignedInForThisRunAndSaysWhy) {
  // Every keychain write fails with this reason throughout both cases below.
  keychain->setFailure(Operation::Write, "Keychain write failed: Object does not exist at path "
                                         "/org/freedesktop/secrets/collection/login");
  std::vector<std::string> reasons;
  runtime::Lifetime notStored;
  // Collects each reason reported for a session that could not be saved. The listener is tied to
  // the notStored lifetime.
  auth->apiController().sessionNotStored().listen(
      notStored, [&](const std::string &reason) { reasons.push_back(reason); });
  struct Case {
    const char *what;
    std::function<LoginResult()> signIn;
  };
  const Case cases[] = {
      {"sign-in", [&] { return runTask(login().signInWithEmail(test::kEmail, test::kPassword)); }},
      {"sign-up",
       [&] { return runTask(login().signUpWithEmail("ben@example.test", "Ben", "longenough")); }},
  };
  for (const auto &c : cases) {
    reasons.clear();
    states.clear();
    // A refused keychain write does not fail the sign-in. The session is published and held in
    // memory while the keychain stays empty.
    EXPECT_EQ(c.signIn(), LoginResult(SuccessfulLoginResult{})) << c.what;
    EXPECT_EQ(deliveredKinds(), (std::vector<Kind>{Kind::loading, Kind::signedIn})) << c.what;
    const auto session = auth->apiController().currentSession();
    ASSERT_TRUE(session.has_value()) << c.what;
    EXPECT_TRUE(backend.session(session->id).has_value()) << c.what;
    EXPECT_TRUE(keychain->items().empty()) << c.what;
    // The reason arrives through the event loop, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !reasons.empty(); })) << c.what;
    EXPECT_EQ(reasons, (std::vector<std::string>{"Keychain write failed: Object does not exist at "
                                                 "path /org/freedesktop/secrets/collection/login"}))
        << c.what;
    // The reported reason must not contain the session's token.
    EXPECT_EQ(reasons[0].find(session->token), std::string::npos) << c.what;
  }

  // A sign-in the keychain takes says nothing.
  keychain->setFailure(Operation::Write, std::nullopt);
  reasons.clear();
  // With write failures cleared, this sign-in stores its item and reports no reason.
  ASSERT_EQ(runTask(login().signInWithEmail(test::kEmail, test::kPassword)),
            LoginResult(SuccessfulLoginResult{}));
  EXPECT_TRUE(keychain->items().contains(test::kItem));
  testing_support::drainEvents();
  EXPECT_TRUE(reasons.empty());
}

TEST_F(LoginControllerTest, SignOutDeletesTheStoredSessionBeforeItSignsOut) {
  ASSERT_EQ(runTask(login().signInWithEmail(test::kEmail, test::kPassword)),
            LoginResult(SuccessfulLoginResult{}));
  const auto session = auth->apiController().currentSession();
  ASSERT_TRUE(session.has_value());
  // Runs the queued deliveries of the sign-in so that clearing removes them all.
  deliveredKinds();
  states.clear();

  // With removal failing, sign-out raises before publishing anything. The stored item and the
  // current session both remain.
  keychain->setFailure(Operation::Remove, "keyring locked");
  EXPECT_THROW(runTask(login().signOut()), std::runtime_error);
  EXPECT_TRUE(keychain->items().contains(test::kItem));
  EXPECT_EQ(auth->apiController().currentSession(), session) << "still signed in";
  EXPECT_TRUE(deliveredKinds().empty());

  // Once removal works, sign-out deletes the item and publishes exactly one signedOut state.
  keychain->setFailure(Operation::Remove, std::nullopt);
  runTask(login().signOut());
  EXPECT_FALSE(keychain->items().contains(test::kItem));
  EXPECT_EQ(deliveredKinds(), (std::vector<Kind>{Kind::signedOut}));
}

TEST_F(LoginControllerTest, PasswordResetGivesTheRepliesBooleanOrNone) {
  // The backend answers true by default, and the empty address is still sent.
  EXPECT_EQ(runTask(login().requestPasswordReset("")), true);
  EXPECT_EQ(backend.requestsTo(paths::kRequestPasswordReset).at(0).body, R"({"email":""})")
      << "the address goes as given, also when empty";
  // A scripted false is passed through, an error status gives no value, and a 200 body that is not
  // a boolean raises.
  backend.scriptNext(paths::kRequestPasswordReset, replyWith(200, "false"));
  EXPECT_EQ(runTask(login().requestPasswordReset(test::kEmail)), false);
  backend.scriptNext(paths::kRequestPasswordReset, replyWith(500, "oops"));
  EXPECT_EQ(runTask(login().requestPasswordReset(test::kEmail)), std::nullopt);
  backend.scriptNext(paths::kRequestPasswordReset, replyWith(200, "{\"ok\":1}"));
  EXPECT_ANY_THROW(runTask(login().requestPasswordReset(test::kEmail)));
}

TEST_F(LoginControllerTest, TheSignOnAddressHoldsTheCallbackAsOneQueryValue) {
  const std::string base = backend.authBaseUrl();
  // The whole callback URL becomes one percent-encoded query value, so its own ?, = and : cannot
  // split the outer query. For example, : becomes %3A, / becomes %2F and ? becomes %3F.
  EXPECT_EQ(login().createOauth2SignInUrl("http://127.0.0.1:4321/callback?state=a-b_c", "kvoll"),
            base + "/v1/oauth2/sign-in/kvoll?callbackURL=" +
                "http%3A%2F%2F127.0.0.1%3A4321%2Fcallback%3Fstate%3Da-b_c");
  // The provider segment is encoded too. Here / and space are escaped while !~*'() stay as they
  // are, and ü becomes its UTF-8 bytes %C3%BC.
  EXPECT_EQ(login().createOauth2SignInUrl("x y&z=ü", "a/b !~*'()"),
            base + "/v1/oauth2/sign-in/a%2Fb%20!~*'()?callbackURL=x%20y%26z%3D%C3%BC");
}

TEST(AuthApiErrorTest, ReadsTheErrorBodyOrKeepsTheWholeText) {
  struct Case {
    const char *text;
    AuthApiError expected;
  };
  // parse needs an object whose error member is itself an object with a string code and a string
  // message. Key order and extra keys do not matter. Anything else yields UNKNOWN_ERROR with the
  // whole text as its message.
  const Case cases[] = {
      {R"({"error":{"code":"C","message":"M"}})", {"C", "M"}},
      {R"({"error":{"message":"M","code":"C","extra":1}})", {"C", "M"}},
      {"", {"UNKNOWN_ERROR", ""}},
      {"not json", {"UNKNOWN_ERROR", "not json"}},
      {R"(["error"])", {"UNKNOWN_ERROR", R"(["error"])"}},
      {R"({"error":"C"})", {"UNKNOWN_ERROR", R"({"error":"C"})"}},
      {R"({"error":{"code":7,"message":"M"}})",
       {"UNKNOWN_ERROR", R"({"error":{"code":7,"message":"M"}})"}},
      {R"({"error":{"code":"C"}})", {"UNKNOWN_ERROR", R"({"error":{"code":"C"}})"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(AuthApiError::parse(c.text), c.expected) << c.text;
  }
  EXPECT_EQ((AuthApiError{"C", "M"}).toString(), "AuthApiError(errorCode: C, message: M)");
}

// An error reply with hundreds of thousands of keys would take minutes to read into an object
// that keeps key order.
TEST(AuthApiErrorTest, ReadsAnErrorBodyWithHundredsOfThousandsOfKeys) {
  // 200000 filler keys come before the error member, which is last in the object.
  std::string text = "{";
  for (int i = 0; i < 200000; ++i) {
    text += "\"k" + std::to_string(i) + "\":0,";
  }
  text += R"("error":{"code":"C","message":"M"}})";
  EXPECT_EQ(AuthApiError::parse(text), (AuthApiError{"C", "M"}));
}

} // namespace
} // namespace zorpa_auth
