/*
 * Tests LorvoBackendApi end to end against a DevBackend started freshly for each test. Each test
 * builds an API for the backend's base address with a list of request interceptors and runs one
 * endpoint coroutine to completion with runTask. It then checks the typed reply and the requests
 * the backend recorded. Replies scripted on a path make the backend answer with an error, nothing,
 * the wrong shape, a huge object, a delay, a dropped connection or a redirect. Failures without an
 * HTTP status surface as NetworkError and malformed 2xx bodies as ModelFormatError, while an error
 * status comes back as a reply holding the raw body.
 */
#include "lorvo_server/lorvo_backend_api.h"

#include "dev_backend/dev_backend.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

namespace lorvo_server {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
namespace paths = dev_backend::paths;

// Puts a fixed header on every request, as the authorization interceptor does.
class HeaderInterceptor : public RequestInterceptor {
public:
  HeaderInterceptor(QByteArray name, QByteArray value)
      : name_(std::move(name)), value_(std::move(value)) {}
  // add appends, so a header of the same name already on the request stays; the changed copy is
  // returned.
  QCoro::Task<HttpRequest> onRequest(HttpRequest request) override {
    request.headers.add(name_, value_);
    co_return request;
  }

private:
  QByteArray name_;
  QByteArray value_;
};

// Appends its name to the header "X-Trail", so the header shows the order the interceptors ran.
class TrailInterceptor : public RequestInterceptor {
public:
  explicit TrailInterceptor(QByteArray name) : name_(std::move(name)) {}
  QCoro::Task<HttpRequest> onRequest(HttpRequest request) override {
    // The first interceptor finds no trail and writes its own name; the second finds "first" and
    // writes "first>second". set keeps it to a single field.
    const auto trail = request.headers.value("X-Trail");
    request.headers.set("X-Trail", trail ? *trail + ">" + name_ : name_);
    co_return request;
  }

private:
  QByteArray name_;
};

class LorvoBackendApiTest : public ::testing::Test {
protected:
  // The ASSERT stops the test if the backend cannot start. The session token is kept for
  // signedInApi, and an API created without it sends no Authorization header.
  void SetUp() override {
    ASSERT_TRUE(backend.start());
    backend.addAccount("anna@example.test", "correct horse", "Anna");
    token = QByteArray::fromStdString(backend.createSession("anna@example.test").token);
  }

  // Each call builds a new API with its own decoder; options lets the time-out test pass a 200 ms
  // limit.
  LorvoBackendApi signedInApi(HttpClientOptions options = {}) {
    return LorvoBackendApi::create(
        backend.baseUrl(),
        {std::make_shared<HeaderInterceptor>("Authorization", "Bearer " + token)}, options);
  }

  dev_backend::DevBackend backend;
  QByteArray token;
};

TEST_F(LorvoBackendApiTest, EveryEndpointReadsItsModelFromTheBackend) {
  const LorvoBackendApi api = signedInApi();
  const auto user = runTask(api.authV1UserGetUserGet());
  ASSERT_EQ(user.statusCode, 200);
  ASSERT_TRUE(user.body.has_value());
  EXPECT_EQ(user.body->user.email, "anna@example.test");
  EXPECT_EQ(user.body->user.name, "Anna");

  // The update comes before the read, so the later read shows the backend stored it.
  const auto update = runTask(api.userV1UpdateUserSettingsPost({true}));
  EXPECT_TRUE(update.isSuccessful());
  const auto settings = runTask(api.userV1GetUserSettingsGet());
  ASSERT_TRUE(settings.body.has_value());
  EXPECT_TRUE(settings.body->useRecordingsForTraining);

  const auto feedback = runTask(api.mainV1SubmitFeedbackPost({"bug", 4, "Geht"}));
  ASSERT_TRUE(feedback.body.has_value());
  EXPECT_TRUE(feedback.body->success);
  EXPECT_DOUBLE_EQ(feedback.body->feedback.rating, 4.0);
  EXPECT_EQ(feedback.body->feedback.feedback, "Geht");

  // What went out: the method, the path on the base address, JSON bodies in key order.
  const auto sent = backend.requestsTo(paths::kSubmitFeedback);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("content-type"), QByteArray("application/json"));
  EXPECT_EQ(sent[0].body, R"({"category":"bug","rating":4,"feedback":"Geht"})");
  EXPECT_EQ(backend.requestsTo(paths::kGetUser).at(0).method, "GET");
}

TEST_F(LorvoBackendApiTest, RequestMethodsRegisterTheirResponseFactoryBeforeSending) {
  // Nothing listens on port 1. A count of 0 right after create shows the API registers no
  // factories up front.
  const LorvoBackendApi api = LorvoBackendApi::create("http://127.0.0.1:1", {});
  EXPECT_EQ(api.decoder().factoryCount(), 0u);
  // The call fails (nothing listens there), but the factory is in the table already.
  EXPECT_THROW(runTask(api.userV1GetUserSettingsGet()), NetworkError);
  // The factory is added inside the request method before sending, so it is present although
  // sending threw.
  EXPECT_TRUE(api.decoder().hasFactory<UserV1GetUserSettingsGet_Response>());
  EXPECT_THROW(runTask(api.userV1UpdateUserSettingsPost({false})), NetworkError);
  EXPECT_EQ(api.decoder().factoryCount(), 1u) << "the settings update registers none";
}

TEST_F(LorvoBackendApiTest, AnErrorStatusIsHandedBackWithTheRawText) {
  // Without an interceptor no Authorization header is sent, and the backend answers 401.
  const LorvoBackendApi api = LorvoBackendApi::create(backend.baseUrl(), {});
  const auto reply = runTask(api.authV1UserGetUserGet());
  EXPECT_EQ(reply.statusCode, 401);
  EXPECT_EQ(reply.reasonPhrase, "Unauthorized");
  EXPECT_FALSE(reply.isSuccessful());
  EXPECT_FALSE(reply.body.has_value());
  // The error is the body text verbatim, not a parsed error object.
  EXPECT_EQ(reply.error,
            R"({"error":{"code":"UNAUTHORIZED","message":"Missing or invalid session"}})");
}

TEST_F(LorvoBackendApiTest, AnEmptySuccessfulReplyHasNoBody) {
  // The scripted reply sets only a status, so the 200 arrives with no body.
  dev_backend::ScriptedReply empty;
  empty.status = 200;
  backend.scriptNext(paths::kGetUserSettings, empty);
  const auto reply = runTask(signedInApi().userV1GetUserSettingsGet());
  EXPECT_TRUE(reply.isSuccessful());
  EXPECT_FALSE(reply.body.has_value());
  EXPECT_FALSE(reply.error.has_value());
}

TEST_F(LorvoBackendApiTest, ASuccessfulReplyOfTheWrongShapeFailsTheCall) {
  dev_backend::ScriptedReply wrong;
  wrong.status = 200;
  // A string where the model reads a bool, and HTML, both throw on a 200 rather than yielding an
  // empty body.
  wrong.body = R"({"use_recordings_for_training":"maybe"})";
  backend.scriptNext(paths::kGetUserSettings, wrong);
  EXPECT_THROW(runTask(signedInApi().userV1GetUserSettingsGet()), ModelFormatError);
  wrong.body = "<html>gateway</html>";
  backend.scriptNext(paths::kGetUser, wrong);
  EXPECT_THROW(runTask(signedInApi().authV1UserGetUserGet()), ModelFormatError);
}

// Reading keeps no key order: with an ordered object every key would be looked up among all
// the earlier ones, which takes minutes for this reply (far longer under the sanitizers).
TEST_F(LorvoBackendApiTest, AReplyWithHundredsOfThousandsOfKeysIsRead) {
  dev_backend::ScriptedReply huge;
  huge.status = 200;
  huge.body = "{";
  for (int i = 0; i < 200000; ++i) {
    huge.body += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
  }
  // The one field the model reads comes last, after all 200000 generated keys "k0":0 to
  // "k199999":199999.
  huge.body += R"("use_recordings_for_training":true})";
  backend.scriptNext(paths::kGetUserSettings, huge);
  const auto reply = runTask(signedInApi().userV1GetUserSettingsGet());
  ASSERT_TRUE(reply.body.has_value());
  EXPECT_TRUE(reply.body->useRecordingsForTraining);
}

TEST_F(LorvoBackendApiTest, RepliesWithoutAStatusAreFailures) {
  {
    // The inner scope ends this second backend's life before the rest of the test.
    dev_backend::DevBackend gone;
    ASSERT_TRUE(gone.start());
    const std::string address = gone.baseUrl();
    gone.stop();
    // Nothing listens on the port any more: the connection is refused.
    const LorvoBackendApi refused = LorvoBackendApi::create(address, {});
    EXPECT_THROW(runTask(refused.userV1GetUserSettingsGet()), NetworkError);
  }

  dev_backend::ScriptedReply drop;
  drop.dropConnection = true;
  backend.scriptAlways(paths::kGetUser, drop);
  EXPECT_THROW(runTask(signedInApi().authV1UserGetUserGet()), NetworkError);

  dev_backend::ScriptedReply slow;
  // The 3 s delay is far beyond the 200 ms time-out below, and the message carries the limit from
  // the options.
  slow.delay = 3s;
  backend.scriptAlways(paths::kGetUserSettings, slow);
  try {
    runTask(signedInApi(HttpClientOptions{200ms}).userV1GetUserSettingsGet());
    FAIL() << "a reply slower than the time-out arrived";
  } catch (const NetworkError &error) {
    EXPECT_STREQ(error.what(), "Request timed out after 200 ms");
  }
}

TEST_F(LorvoBackendApiTest, InterceptorsRunInOrderBeforeTheRequestIsSent) {
  // Interceptors run in list order, each receiving the request the previous one returned.
  const LorvoBackendApi api =
      LorvoBackendApi::create(backend.baseUrl(), {std::make_shared<TrailInterceptor>("first"),
                                                  std::make_shared<TrailInterceptor>("second")});
  runTask(api.userV1GetUserSettingsGet());
  EXPECT_EQ(backend.requestsTo(paths::kGetUserSettings).at(0).header("X-Trail"),
            QByteArray("first>second"));
}

TEST_F(LorvoBackendApiTest, ARequestWithATokenFollowsNoRedirectToAnotherOrigin) {
  // A second backend has its own port, so its address is a different origin.
  dev_backend::DevBackend elsewhere;
  ASSERT_TRUE(elsewhere.start());
  dev_backend::ScriptedReply away;
  away.status = 302;
  away.headers = {{"Location", QByteArray::fromStdString(elsewhere.baseUrl()) + paths::kGetUser}};
  backend.scriptNext(paths::kGetUser, away);
  EXPECT_THROW(runTask(signedInApi().authV1UserGetUserGet()), NetworkError);
  // Pending events run before checking, so a late request to the other backend would still be
  // seen.
  testing_support::drainEvents();
  EXPECT_TRUE(elsewhere.requests().empty()) << "the token went to another origin";

  // Within the same origin the redirect is followed, token included.
  dev_backend::ScriptedReply here;
  // The redirect points back to the same backend, whose normal 200 reply then reaches the caller.
  here.status = 307;
  here.headers = {{"Location", QByteArray::fromStdString(backend.baseUrl()) + paths::kGetUser}};
  backend.scriptNext(paths::kGetUser, here);
  const auto followed = runTask(signedInApi().authV1UserGetUserGet());
  EXPECT_EQ(followed.statusCode, 200);
  EXPECT_TRUE(followed.body.has_value());
}

} // namespace
} // namespace lorvo_server
