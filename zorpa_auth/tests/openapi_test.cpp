/*
 * Exercises the generated authentication client against the development backend, one fresh client
 * per call, each call run to completion with runTask. Each test then checks the typed reply and
 * the requests the backend logged. A 2xx reply yields a parsed body. A failing status leaves the
 * body empty and hands back the response text unchanged in error. A 2xx body that cannot be parsed
 * throws ModelFormatError instead of returning. backend.scriptNext replaces only the next answer
 * on one path.
 */
#include "zorpa_auth/openapi.h"

#include "auth_test_support.h"

namespace zorpa_auth {
namespace {

using testing_support::runTask;
namespace paths = dev_backend::paths;

class OpenapiTest : public test::AuthFixture {
protected:
  // A new client per call, so nothing is carried between calls except what the backend itself
  // remembers.
  Openapi api() { return Openapi::create(backend.authBaseUrl()); }
};

TEST_F(OpenapiTest, SignInAndSignUpSendTheirBodiesInOrderAndReadTheSession) {
  // A new address, so the sign-up succeeds, unlike the one with the fixture's existing address
  // below.
  const auto signUp =
      runTask(api().v1UserSignUpEmailPost({"Ben", "ben@example.test", "longenough"}));
  ASSERT_TRUE(signUp.isSuccessful());
  ASSERT_TRUE(signUp.body.has_value());
  EXPECT_EQ(signUp.body->user.name, "Ben");

  const auto signIn = runTask(api().v1UserSignInEmailPost({test::kEmail, test::kPassword}));
  ASSERT_TRUE(signIn.body.has_value());
  // The backend's own record of the session is the reference for the token and expiry the reply
  // must carry.
  const auto opened = backend.session(signIn.body->sessionId);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(signIn.body->token, opened->token);
  // The backend's expiry is truncated to milliseconds first, the precision the parsed expiry is
  // expected to match.
  EXPECT_EQ(signIn.body->expiresAt.toSystemTime(),
            std::chrono::time_point_cast<std::chrono::milliseconds>(opened->expiresAt));

  const auto sent = backend.requestsTo(paths::kSignIn).at(0);
  // An exact string comparison pins the key order and rules out extra fields or whitespace in the
  // body.
  EXPECT_EQ(sent.body, R"({"email":"anna@example.test","password":"correct horse battery"})");
  EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
  EXPECT_FALSE(sent.header("authorization").has_value()) << "the auth client adds no token";
  EXPECT_EQ(backend.requestsTo(paths::kSignUp).at(0).body,
            R"({"name":"Ben","email":"ben@example.test","password":"longenough"})");
}

TEST_F(OpenapiTest, ServiceErrorsAreHandedBackWithTheRawText) {
  const auto wrong = runTask(api().v1UserSignInEmailPost({test::kEmail, "wrong"}));
  EXPECT_EQ(wrong.statusCode, 401);
  // On a failing status the body stays empty and only the raw text is given back.
  EXPECT_FALSE(wrong.body.has_value());
  EXPECT_EQ(
      wrong.error,
      R"({"error":{"code":"INVALID_EMAIL_OR_PASSWORD","message":"Invalid email or password"}})");

  // The fixture's account already uses test::kEmail, so this sign-up is refused with 422.
  const auto taken = runTask(api().v1UserSignUpEmailPost({"Anna", test::kEmail, "longenough"}));
  EXPECT_EQ(taken.statusCode, 422);
  EXPECT_FALSE(taken.body.has_value());
  EXPECT_EQ(taken.error,
            R"({"error":{"code":"USER_ALREADY_EXISTS","message":"User already exists"}})");
}

TEST_F(OpenapiTest, PasswordResetAnswersABoolean) {
  EXPECT_EQ(runTask(api().v1UserRequestPasswordResetPost({test::kEmail})).body, true);
  dev_backend::ScriptedReply failing;
  failing.status = 500;
  failing.body = "oops";
  // Only the next request to this path gets the scripted 500; the earlier call above was answered
  // normally.
  backend.scriptNext(paths::kRequestPasswordReset, failing);
  const auto failed = runTask(api().v1UserRequestPasswordResetPost({test::kEmail}));
  EXPECT_FALSE(failed.body.has_value());
  EXPECT_EQ(failed.error, "oops");
  EXPECT_EQ(api().decoder().factoryCount(), 0u);
}

TEST_F(OpenapiTest, RefreshCarriesTheTokenOfTheSessionItRenews) {
  const auto session = backend.createSession(test::kEmail);
  // The token is a call argument; the test checks that it becomes the bearer header and that no
  // body is sent.
  const auto renewed = runTask(api().v1UserRefreshSessionPost(session.token));
  ASSERT_TRUE(renewed.body.has_value());
  EXPECT_TRUE(renewed.body->expiresAt.has_value());
  EXPECT_EQ(backend.requestsTo(paths::kRefreshSession).at(0).header("authorization"),
            QByteArray::fromStdString("Bearer " + session.token));
  EXPECT_TRUE(backend.requestsTo(paths::kRefreshSession).at(0).body.isEmpty());

  dev_backend::ScriptedReply empty;
  empty.status = 200;
  empty.body = "{}";
  // A refresh reply without expires_at still parses, with an empty expiry, unlike a sign-in reply
  // below.
  backend.scriptNext(paths::kRefreshSession, empty);
  const auto withoutExpiry = runTask(api().v1UserRefreshSessionPost(session.token));
  ASSERT_TRUE(withoutExpiry.body.has_value());
  EXPECT_FALSE(withoutExpiry.body->expiresAt.has_value());
}

TEST_F(OpenapiTest, ASignInReplyWithoutAReadableExpiryFailsTheCall) {
  dev_backend::ScriptedReply bad;
  bad.status = 200;
  // An expires_at that is present but unreadable makes the whole sign-in call throw rather than
  // return a reply.
  bad.body = R"({"session_id":"s","token":"t","expires_at":"soon","user":{}})";
  backend.scriptNext(paths::kSignIn, bad);
  EXPECT_THROW(runTask(api().v1UserSignInEmailPost({test::kEmail, test::kPassword})),
               lorvo_server::ModelFormatError);
}

} // namespace
} // namespace zorpa_auth
