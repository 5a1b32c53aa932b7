// Runs a whole sign-in, a start with the stored session, a renewal of the expired session and
// the requests around them while capturing everything printed (standard output, standard error
// and Qt's message handler), then searches the capture for the password and the tokens.
#include "zorpa_auth/openapi.h"
#include "zorpa_auth/zorpa_auth_api_controller.h"

#include "auth_test_support.h"

#include "lorvo_server/lorvo_backend_api.h"

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace zorpa_auth {
namespace {

using testing_support::runTask;

// Sends file descriptors 1 and 2 into a file and records Qt messages while it lives.
class OutputCapture {
public:
  OutputCapture() {
    file_.open();
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    dup2(file_.handle(), 1);
    dup2(file_.handle(), 2);
    messages() = {};
    previous_ =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
          messages() += text.toStdString() + "\n";
          std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        });
  }
  ~OutputCapture() { stop(); }

  // Everything printed so far.
  std::string stop() {
    if (savedOut_ >= 0) {
      qInstallMessageHandler(previous_);
      std::fflush(stdout);
      std::fflush(stderr);
      dup2(savedOut_, 1);
      dup2(savedErr_, 2);
      close(savedOut_);
      close(savedErr_);
      savedOut_ = savedErr_ = -1;
      file_.seek(0);
      text_ = file_.readAll().toStdString() + messages();
    }
    return text_;
  }

private:
  static std::string &messages() {
    static std::string text;
    return text;
  }
  QTemporaryFile file_;
  int savedOut_ = -1;
  int savedErr_ = -1;
  QtMessageHandler previous_ = nullptr;
  std::string text_;
};

class SecretOutputTest : public test::AuthFixture {};

TEST_F(SecretOutputTest, NoPrintedLineCarriesATokenOrThePassword) {
  backend.setPrintRequests(true);
  std::string signInToken;
  OutputCapture capture;
  {
    // Sign-in.
    ZorpaAuthApiController controller(backend.authBaseUrl(), secureStore());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return !controller.session().value().isLoading(); }));
    const auto reply =
        runTask(controller.api().v1UserSignInEmailPost({test::kEmail, test::kPassword}));
    ASSERT_TRUE(reply.body.has_value());
    signInToken = reply.body->token;
    const AuthSession session{reply.body->sessionId, reply.body->token, reply.body->expiresAt};
    setClockBefore(session);
    runTask(controller.setSession(session));
    // A failed sign-in prints nothing of its body either.
    runTask(controller.api().v1UserSignInEmailPost({test::kEmail, "wrong password 123"}));
  }
  {
    // Next start: the stored session is loaded and printed, then expires and is renewed.
    ZorpaAuthApiController controller(backend.authBaseUrl(), secureStore());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return controller.currentSession().has_value(); }));
    passExpiryOf(*controller.currentSession());
    const auto api = lorvo_server::LorvoBackendApi::create(
        backend.baseUrl(), {controller.createAuthorizationInterceptor()});
    EXPECT_EQ(runTask(api.authV1UserGetUserGet()).statusCode, 200);
    EXPECT_EQ(runTask(api.userV1GetUserSettingsGet()).statusCode, 200);
    // An unreadable stored item is reported without its contents.
    keychain->seed(test::kItem, R"({"id":"x","token":")" + signInToken + R"(")");
    ZorpaAuthApiController unreadable(backend.authBaseUrl(), secureStore());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return unreadable.session().value().isSignedOut(); }));
  }
  const std::string printed = capture.stop();

  // The capture did see the lines of the flow, so an empty capture cannot pass.
  EXPECT_NE(printed.find("Loaded saved session: AuthSession(id: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("Session is expired, trying to refresh session"), std::string::npos);
  EXPECT_NE(printed.find("Creating authorization interceptor"), std::string::npos);
  EXPECT_NE(printed.find("POST /auth/v1/user/refresh-session -> 200"), std::string::npos);
  EXPECT_NE(printed.find("Saved session is unreadable"), std::string::npos);

  ASSERT_FALSE(signInToken.empty());
  for (const std::string &secret :
       {signInToken, std::string(test::kPassword), std::string("wrong password 123")}) {
    EXPECT_EQ(printed.find(secret), std::string::npos) << "printed: " << secret;
  }
}

} // namespace
} // namespace zorpa_auth
