/*
 * Drives a DevBackend over real HTTP from a QNetworkAccessManager and checks its answers and its
 * request log. Each test gets a fresh backend started on a free port. `send` and `request` build
 * requests with an optional JSON body and bearer token. `finish` runs the event loop until the
 * reply ends and copies out everything a test inspects. Clocks and delay timers are handed to the
 * backend so that expiry and delayed answers happen at moments the test chooses. Accounts and
 * sessions made directly on the backend stand in for sign-in where a test only needs a token.
 */
#include "dev_backend/dev_backend.h"

#include "testing/event_loop.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <utility>
#include <vector>

namespace dev_backend {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Status stays 0 when no HTTP answer arrived, as with a dropped connection, and `error` then names
// the network failure.
struct Reply {
  int status = 0;
  QByteArray reason;
  QByteArray body;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray location;

  // Throws if the body is not JSON, which fails the calling test.
  Json json() const { return Json::parse(body.toStdString()); }
};

class DevBackendTest : public ::testing::Test {
protected:
  // The port is left to the backend, so every URL must come from `baseUrl()` after this.
  void SetUp() override { ASSERT_TRUE(backend.start()); }

  QNetworkRequest request(const QString &path, const QByteArray &token = {}) {
    QNetworkRequest r(QUrl(QString::fromStdString(backend.baseUrl()) + path));
    // Redirects are not followed, so a 302 and its Location header reach the test unchanged.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // An empty token sends no Authorization header at all, which the unauthenticated cases rely
    // on.
    if (!token.isEmpty()) {
      r.setRawHeader("Authorization", "Bearer " + token);
    }
    return r;
  }

  // `sendCustomRequest` lets any method go to any path, which the 405 checks need. The JSON
  // content type is set only when there is a body.
  Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
             const QByteArray &token = {}) {
    QNetworkRequest r = request(path, token);
    if (!body.isEmpty()) {
      r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    }
    return finish(body.isEmpty() ? network.sendCustomRequest(r, method)
                                 : network.sendCustomRequest(r, method, body));
  }

  // Takes ownership of the reply and deletes it on return. `runTask` returns only after the
  // coroutine's `co_await` sees the reply finished.
  Reply finish(QNetworkReply *raw) {
    std::unique_ptr<QNetworkReply> reply(raw);
    testing_support::runTask([](QNetworkReply *r) -> QCoro::Task<> { co_await r; }(reply.get()));
    return Reply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                 reply->readAll(), reply->error(), reply->rawHeader("Location")};
  }

  // Makes the account and its session directly on the backend, without HTTP, and returns that
  // session.
  Session signedInSession() {
    backend.addAccount("anna@example.test", "correct horse", "Anna");
    return backend.createSession("anna@example.test");
  }

  DevBackend backend;
  QNetworkAccessManager network;
};

// Signs up, then signs in again, so the two answers carry different sessions for the same account.
TEST_F(DevBackendTest, SignUpAndSignInAnswerASessionInTheDocumentedKeyOrder) {
  const Reply signUp =
      send("POST", paths::kSignUp,
           R"({"name":"Anna","email":"anna@example.test","password":"longenough"})");
  ASSERT_EQ(signUp.status, 200);
  const Reply signIn =
      send("POST", paths::kSignIn, R"({"email":"anna@example.test","password":"longenough"})");
  ASSERT_EQ(signIn.status, 200) << signIn.body.toStdString();
  // `ordered_json` keeps keys in the order of the body, so the key list below is the order the
  // server wrote.
  const Json json = signIn.json();
  std::vector<std::string> keys;
  for (const auto &item : json.items()) {
    keys.push_back(item.key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"session_id", "token", "expires_at", "user"}));
  EXPECT_EQ(json["user"]["email"], "anna@example.test");
  EXPECT_NE(json["token"], signUp.json()["token"]) << "every sign-in opens a new session";
  // The token opens the user endpoint.
  const Reply user = send("GET", paths::kGetUser, {}, QByteArray::fromStdString(json["token"]));
  EXPECT_EQ(user.status, 200);
  EXPECT_EQ(user.json()["user"]["name"], "Anna");
}

TEST_F(DevBackendTest, AuthenticationErrorsCarryTheServiceErrorObject) {
  backend.addAccount("anna@example.test", "correct horse", "Anna");
  // Each case pairs a request body with the expected status and error code. They cover a wrong
  // password, an unknown email, a short password, a taken email and a body that is not JSON.
  struct Case {
    const char *path;
    const char *body;
    int status;
    const char *code;
  };
  const Case cases[] = {
      {paths::kSignIn, R"({"email":"anna@example.test","password":"wrong"})", 401,
       "INVALID_EMAIL_OR_PASSWORD"},
      {paths::kSignIn, R"({"email":"nobody@example.test","password":"correct horse"})", 401,
       "INVALID_EMAIL_OR_PASSWORD"},
      {paths::kSignUp, R"({"name":"B","email":"b@example.test","password":"short"})", 400,
       "PASSWORD_TOO_SHORT"},
      {paths::kSignUp, R"({"name":"A","email":"anna@example.test","password":"longenough"})", 422,
       "USER_ALREADY_EXISTS"},
      {paths::kSignIn, "not json", 400, "VALIDATION_ERROR"},
  };
  for (const auto &c : cases) {
    const Reply reply = send("POST", c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
    // Every error body must parse as JSON with `error.code` and a string `error.message`.
    EXPECT_EQ(reply.json()["error"]["code"], c.code) << c.body;
    EXPECT_TRUE(reply.json()["error"]["message"].is_string()) << c.body;
  }
}

TEST_F(DevBackendTest, BackendEndpointsRequireALiveBearerToken) {
  const Session session = signedInSession();
  const QByteArray token = QByteArray::fromStdString(session.token);
  struct Case {
    const char *method;
    const char *path;
    const char *body;
  };
  // Each endpoint is tried with no token, with a token that matches no session, and with the live
  // one. Only the last may get 200.
  const Case endpoints[] = {
      {"GET", paths::kGetUser, ""},
      {"GET", paths::kGetUserSettings, ""},
      {"POST", paths::kUpdateUserSettings, R"({"use_recordings_for_training":true})"},
      {"POST", paths::kSubmitFeedback, R"({"category":"bug","rating":4,"feedback":"ok"})"},
  };
  for (const auto &e : endpoints) {
    EXPECT_EQ(send(e.method, e.path, e.body).status, 401) << e.path << " without a token";
    EXPECT_EQ(send(e.method, e.path, e.body, "Bearer-nonsense").status, 401) << e.path;
    EXPECT_EQ(send(e.method, e.path, e.body, token).status, 200) << e.path;
  }
  // Ending the session on the server must make its still-held token useless.
  backend.expireSession(session.id);
  EXPECT_EQ(send("GET", paths::kGetUser, {}, token).status, 401) << "expired on the server";
}

TEST_F(DevBackendTest, RefreshRenewsAnExpiredSessionAndRefusesUnknownTokens) {
  const Session session = signedInSession();
  // Refresh needs a token and refuses one it does not know, yet it accepts the token of a session
  // that has expired.
  backend.expireSession(session.id);
  EXPECT_EQ(send("POST", paths::kRefreshSession).status, 401);
  EXPECT_EQ(send("POST", paths::kRefreshSession, {}, "unknown").status, 401);

  const Reply refreshed =
      send("POST", paths::kRefreshSession, {}, QByteArray::fromStdString(session.token));
  ASSERT_EQ(refreshed.status, 200);
  EXPECT_TRUE(refreshed.json()["expires_at"].is_string());
  // After the refresh, the same token opens the user endpoint again.
  EXPECT_EQ(send("GET", paths::kGetUser, {}, QByteArray::fromStdString(session.token)).status, 200);
}

// Session times come from the clock the backend is given, so a test can move it.
TEST_F(DevBackendTest, SessionTimesFollowTheWallClockItIsGiven) {
  // The time point carries microseconds so that the format of `expires_at` can be checked:
  // 1'893'553'445 s is 2030-01-02T03:04:05Z, plus 6789 µs.
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'893'553'445) +
                                                   std::chrono::microseconds(6789));
  // The lambda reads `now` by reference, so each later change to `now` is seen by the backend at
  // once.
  backend.setWallClock([&now] { return now; });
  const Session session = signedInSession();
  // A new session lasts one hour from the given clock.
  EXPECT_EQ(session.expiresAt, now + std::chrono::hours(1));
  const QByteArray token = QByteArray::fromStdString(session.token);
  EXPECT_EQ(send("GET", paths::kGetUser, {}, token).status, 200);

  // At exactly `expiresAt` the session is already refused.
  now += std::chrono::hours(1);
  EXPECT_EQ(send("GET", paths::kGetUser, {}, token).status, 401) << "expired by the clock";
  now += std::chrono::minutes(5);
  const Reply refreshed = send("POST", paths::kRefreshSession, {}, token);
  ASSERT_EQ(refreshed.status, 200);
  // Refreshed 1 h 5 min after the start, the expiry is 2030-01-02T03:04:05.006789 + 2 h 5 min. It
  // is written with milliseconds cut, not rounded: .006789 shows as .006.
  EXPECT_EQ(refreshed.json()["expires_at"], "2030-01-02T05:09:05.006Z");
  // The new expiry counts from the refresh time, not from the old expiry.
  EXPECT_EQ(backend.session(session.id)->expiresAt, now + std::chrono::hours(1));
  EXPECT_EQ(send("GET", paths::kGetUser, {}, token).status, 200);
}

TEST_F(DevBackendTest, SettingsUpdateIsKeptForTheAccount) {
  const QByteArray token = QByteArray::fromStdString(signedInSession().token);
  // A new account starts with the setting off.
  EXPECT_EQ(send("GET", paths::kGetUserSettings, {}, token).json()["use_recordings_for_training"],
            false);
  send("POST", paths::kUpdateUserSettings, R"({"use_recordings_for_training":true})", token);
  EXPECT_EQ(send("GET", paths::kGetUserSettings, {}, token).json()["use_recordings_for_training"],
            true);
  // A value that is not a boolean is refused with 422.
  EXPECT_EQ(
      send("POST", paths::kUpdateUserSettings, R"({"use_recordings_for_training":"yes"})", token)
          .status,
      422);
}

TEST_F(DevBackendTest, ScriptedRepliesReplaceTheAnswerOnceOrAlways) {
  // A scripted reply replaces the status, reason phrase and body of the real answer.
  ScriptedReply teapot;
  teapot.status = 503;
  teapot.reason = "Down For Tests";
  teapot.body = "maintenance";
  // `scriptNext` is used up by one request. The request after it gets the real answer, the body
  // `true`.
  backend.scriptNext(paths::kRequestPasswordReset, teapot);

  const Reply scripted = send("POST", paths::kRequestPasswordReset, R"({"email":"a@b.c"})");
  EXPECT_EQ(scripted.status, 503);
  EXPECT_EQ(scripted.reason, "Down For Tests");
  EXPECT_EQ(scripted.body, "maintenance");
  const Reply real = send("POST", paths::kRequestPasswordReset, R"({"email":"a@b.c"})");
  EXPECT_EQ(real.status, 200);
  EXPECT_EQ(real.body, "true");

  // `scriptAlways` keeps answering until `clearScripts` removes it.
  backend.scriptAlways(paths::kRequestPasswordReset, teapot);
  EXPECT_EQ(send("POST", paths::kRequestPasswordReset, R"({"email":"a@b.c"})").status, 503);
  EXPECT_EQ(send("POST", paths::kRequestPasswordReset, R"({"email":"a@b.c"})").status, 503);
  backend.clearScripts();
  EXPECT_EQ(send("POST", paths::kRequestPasswordReset, R"({"email":"a@b.c"})").status, 200);
}

TEST_F(DevBackendTest, ScriptedDelayAndDroppedConnection) {
  // The delay's timer is held by the test: the answer waits for it, however long that takes.
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  // The backend hands each delay and its callback to this function. The answer is written only
  // when the test calls the callback.
  backend.setDelayTimer([&](std::chrono::milliseconds delay, std::function<void()> fire) {
    timers.emplace_back(delay, std::move(fire));
  });
  ScriptedReply slow;
  slow.delay = 150ms;
  backend.scriptNext(paths::kRequestPasswordReset, slow);
  QNetworkRequest post = request(paths::kRequestPasswordReset);
  post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply *pending = network.post(post, QByteArray(R"({"email":"a@b.c"})"));
  // Waits, running events, until the backend has asked for its timer, which shows the request was
  // received and routed.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !timers.empty(); }));
  EXPECT_EQ(timers.front().first, 150ms);
  // Runs pending events so that an answer written early would have finished the reply before the
  // check below.
  testing_support::drainEvents();
  EXPECT_FALSE(pending->isFinished()) << "no answer before the delay has passed";
  ASSERT_EQ(backend.requests().size(), 1u);
  // The request is logged on receipt, and `answered` stays empty until the answer is written.
  EXPECT_FALSE(backend.requests().back().answered) << "the waiting answer is not written yet";
  // Taken before firing, so an `answered` stamp at or after it proves the stamp came at writing
  // time.
  const auto beforeFire = std::chrono::steady_clock::now();
  timers.front().second();
  const Reply delayed = finish(pending);
  EXPECT_EQ(delayed.status, 200) << "a delay alone keeps the real answer";
  // Firing the callback asks for no further timer.
  EXPECT_EQ(timers.size(), 1u);
  const LoggedRequest answeredLate = backend.requests().back();
  ASSERT_TRUE(answeredLate.answered);
  EXPECT_GE(*answeredLate.answered, beforeFire) << "stamped when written, not when received";
  EXPECT_LT(answeredLate.received, beforeFire);
  backend.setDelayTimer({});

  ScriptedReply drop;
  // With `dropConnection`, the connection closes without an answer. The client then sees status 0
  // and RemoteHostClosedError.
  drop.dropConnection = true;
  backend.scriptAlways(paths::kRequestPasswordReset, drop);
  // Clears the entries while serial numbering carries on, which the serial check below relies on.
  backend.clearLog();
  const Reply dropped = send("POST", paths::kRequestPasswordReset, R"({"email":"a@b.c"})");
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
  const auto droppedRequests = backend.requestsTo(paths::kRequestPasswordReset);
  ASSERT_FALSE(droppedRequests.empty());
  EXPECT_FALSE(droppedRequests.back().answered) << "a dropped connection got no answer";
  EXPECT_GT(droppedRequests.back().serial, answeredLate.serial) << "serials go on after clearLog";
}

TEST_F(DevBackendTest, LogsHeadersAndMultipartPartsInOrder) {
  const QByteArray token = QByteArray::fromStdString(signedInSession().token);
  // Sets the `generated_text` that the transcription endpoint answers with.
  backend.setTranscript("Hallo Welt");
  // Created with `new` and deleted only after `finish`, because the multipart must outlive the
  // request that streams it.
  auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  auto field = [&](const char *name, const QByteArray &value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    multipart->append(part);
  };
  field("enable_postprocessing", "true");
  field("transcript_requested_at", "2024-01-02T03:04:05.000Z");
  QHttpPart file;
  file.setHeader(QNetworkRequest::ContentDispositionHeader,
                 "form-data; name=\"file\"; filename=\"recording.m4a\"");
  file.setHeader(QNetworkRequest::ContentTypeHeader, "audio/aac");
  file.setBody("AUDIO");
  multipart->append(file);

  QNetworkRequest r = request(paths::kTranscribe, token);
  // Two custom headers in a known order, so the log can be checked for keeping the order of
  // headers.
  r.setRawHeader("X-First", "1");
  r.setRawHeader("X-Second", "2");
  const Reply reply = finish(network.post(r, multipart));
  delete multipart;
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json()["generated_text"], "Hallo Welt");
  EXPECT_TRUE(reply.json()["model"].is_string());

  ASSERT_EQ(backend.requestsTo(paths::kTranscribe).size(), 1u);
  const LoggedRequest logged = backend.requestsTo(paths::kTranscribe).front();
  EXPECT_EQ(logged.method, "POST");
  EXPECT_EQ(logged.header("authorization"), "Bearer " + token);
  std::vector<QByteArray> names;
  // Names are lowercased before comparing, because their case on the wire is not fixed. Only their
  // order is checked.
  for (const auto &[name, value] : logged.headers) {
    if (name.startsWith("X-") || name.startsWith("x-")) {
      names.push_back(name.toLower());
    }
  }
  EXPECT_EQ(names, (std::vector<QByteArray>{"x-first", "x-second"}));
  std::vector<QByteArray> parts;
  for (const auto &part : logged.parts) {
    parts.push_back(part.name);
  }
  EXPECT_EQ(parts,
            (std::vector<QByteArray>{"enable_postprocessing", "transcript_requested_at", "file"}));
  EXPECT_EQ(logged.part("file")->data, "AUDIO");
  EXPECT_EQ(logged.part("file")->contentType, QByteArray("audio/aac"));
}

// The multipart is held by the caller's unique_ptr so it lives until the reply finishes. Assigning
// a new one frees the previous multipart.
QNetworkReply *postFile(QNetworkAccessManager &network, QNetworkRequest r, const QByteArray &data,
                        std::unique_ptr<QHttpMultiPart> &multipart) {
  multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  QHttpPart file;
  file.setHeader(QNetworkRequest::ContentDispositionHeader,
                 "form-data; name=\"file\"; filename=\"recording.m4a\"");
  file.setHeader(QNetworkRequest::ContentTypeHeader, "audio/aac");
  file.setBody(data);
  multipart->append(file);
  return network.post(r, multipart.get());
}

TEST_F(DevBackendTest, ARequestLargerThanTheLimitIsRefusedBeforeItIsReadWhole) {
  const QByteArray token = QByteArray::fromStdString(signedInSession().token);
  DevBackend::Limits limits;
  // A 256 KiB limit against a 4 MiB upload.
  limits.maxRequestBytes = 256 * 1024;
  backend.setLimits(limits);
  std::unique_ptr<QHttpMultiPart> multipart;
  const Reply refused = finish(postFile(network, request(paths::kTranscribe, token),
                                        QByteArray(4 * 1024 * 1024, 'a'), multipart));
  // The answer may be lost when the client is still sending as the connection closes.
  EXPECT_TRUE(refused.status == 413 || refused.error != QNetworkReply::NoError) << refused.status;
  // An empty log shows the refused request never reached the point where requests are logged.
  EXPECT_TRUE(backend.requests().empty()) << "the oversized request was read";

  // Reusing `multipart` frees the first upload's multipart, whose reply has already finished.
  const Reply fits = finish(
      postFile(network, request(paths::kTranscribe, token), QByteArray(1024, 'a'), multipart));
  EXPECT_EQ(fits.status, 200);
  EXPECT_EQ(backend.requestsTo(paths::kTranscribe).size(), 1u);
}

// Read into an object that keeps key order, this body would take hours.
TEST_F(DevBackendTest, AJsonBodyWithAMillionKeysIsRefusedUnparsedAndALargeOneIsRead) {
  signedInSession();
  // With `count` 2 the body is `{"k0":0,"k1":0,"email":...,"password":...}`. The keys come first,
  // and the valid sign-in fields at the end.
  auto bodyWithKeys = [](int count) {
    QByteArray body = "{";
    for (int i = 0; i < count; ++i) {
      body += "\"k" + QByteArray::number(i) + "\":0,";
    }
    return body + R"("email":"anna@example.test","password":"correct horse"})";
  };
  // About a million keys at ten to twelve bytes each, so the body is refused with 413 before any
  // parsing.
  const Reply huge = send("POST", paths::kSignIn, bodyWithKeys(1000000));
  EXPECT_EQ(huge.status, 413);
  EXPECT_EQ(huge.json()["error"]["code"], "CONTENT_TOO_LARGE");

  const QByteArray large = bodyWithKeys(60000);
  // Checks that the 60000-key body is inside the JSON limit, so a 200 shows it was read and not
  // refused.
  ASSERT_LE(large.size(), backend.limits().maxJsonBodyBytes);
  const Reply read = send("POST", paths::kSignIn, large);
  EXPECT_EQ(read.status, 200) << read.body.left(200).toStdString();
}

TEST_F(DevBackendTest, TheLogKeepsBodiesOnlyUpToItsLimits) {
  const QByteArray token = QByteArray::fromStdString(signedInSession().token);
  DevBackend::Limits limits;
  // One body is kept only up to 1000 bytes, and all kept bodies together only up to 1500.
  limits.maxLoggedBodyBytes = 1000;
  limits.loggedBodiesBudget = 1500;
  backend.setLimits(limits);
  const QByteArray feedback = R"({"category":"bug","rating":4,"feedback":"Geht"})";

  ASSERT_EQ(send("POST", paths::kSubmitFeedback, feedback, token).status, 200);
  std::unique_ptr<QHttpMultiPart> multipart;
  // The roughly 2000-byte upload is over the per-body limit, so it is logged without its body and
  // spends none of the budget.
  const Reply upload = finish(
      postFile(network, request(paths::kTranscribe, token), QByteArray(2000, 'a'), multipart));
  EXPECT_EQ(upload.status, 200) << "the whole body was used for the answer";
  // Kept until the budget is spent: 31 feedback bodies of 48 bytes fit in 1500 bytes, 41 do not.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(send("POST", paths::kSubmitFeedback, feedback, token).status, 200);
  }

  const auto &log = backend.requests();
  // 1 feedback, 1 upload and 40 more feedback requests.
  ASSERT_EQ(log.size(), 42u);
  EXPECT_TRUE(log[0].bodyKept);
  EXPECT_EQ(log[0].body, feedback);
  EXPECT_FALSE(log[1].bodyKept);
  EXPECT_TRUE(log[1].body.isEmpty());
  // `bodySize` still records the full size, which is above 2000 because of the multipart framing.
  EXPECT_GT(log[1].bodySize, 2000);
  ASSERT_NE(log[1].part("file"), nullptr);
  // The parts are still parsed and logged, with their data left empty.
  EXPECT_TRUE(log[1].part("file")->data.isEmpty());
  qsizetype kept = 0;
  for (const auto &logged : log) {
    // For every entry, `bodyKept` holds exactly when a body was stored.
    EXPECT_EQ(logged.bodyKept, !logged.body.isEmpty());
    kept += logged.body.size();
  }
  EXPECT_LE(kept, limits.loggedBodiesBudget);
  // The budget is filled to within one feedback body of its limit, so it is fully used.
  EXPECT_GT(kept, limits.loggedBodiesBudget - feedback.size());
  EXPECT_FALSE(log.back().bodyKept);
}

// A training upload that sends only a `model` part and no file part.
TEST_F(DevBackendTest, UploadsWithoutTheirPartsAreRefused) {
  const QByteArray token = QByteArray::fromStdString(signedInSession().token);
  auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart model;
  model.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"model\"");
  model.setBody("m");
  multipart->append(model);
  const Reply training = finish(network.post(request(paths::kSubmitForTraining, token), multipart));
  delete multipart;
  EXPECT_EQ(training.status, 400);
  EXPECT_EQ(training.json()["error"]["code"], "VALIDATION_ERROR");
}

TEST_F(DevBackendTest, SingleSignOnRedirectsOnlyToALoopbackCallbackAndKeepsItsQuery) {
  // The callback's query carries `state`, which must come back unchanged next to the added session
  // fields.
  const QString callback = "http://127.0.0.1:45678/callback?state=abc123";
  const QString path = QString(paths::kOauth2SignInPrefix) + "kvoll";
  const QByteArray encoded = QUrl::toPercentEncoding(callback);
  QNetworkRequest r(
      QUrl(QString::fromStdString(backend.baseUrl()) + path + "?callbackURL=" + encoded));
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  const Reply reply = finish(network.get(r));
  ASSERT_EQ(reply.status, 302);
  const QUrl location(QString::fromUtf8(reply.location));
  EXPECT_EQ(location.host(), "127.0.0.1");
  EXPECT_EQ(location.port(), 45678);
  EXPECT_EQ(location.path(), "/callback");
  const QUrlQuery query(location);
  EXPECT_EQ(query.queryItemValue("state"), "abc123");
  // The `session_id` in the redirect must name a session the backend really holds, with the same
  // token.
  const auto session = backend.session(query.queryItemValue("session_id").toStdString());
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(query.queryItemValue("token").toStdString(), session->token);
  EXPECT_FALSE(query.queryItemValue("expires_at").isEmpty());

  // After `setSsoError`, the same request is redirected with an `error` item instead of a session.
  backend.setSsoError("access_denied");
  const Reply failed = finish(network.get(r));
  EXPECT_EQ(QUrlQuery(QUrl(QString::fromUtf8(failed.location))).queryItemValue("error"),
            "access_denied");

  // A callback on a host other than loopback is refused with 400 instead of a redirect.
  QNetworkRequest remote(QUrl(QString::fromStdString(backend.baseUrl()) + path + "?callbackURL=" +
                              QUrl::toPercentEncoding("http://example.com/callback")));
  EXPECT_EQ(finish(network.get(remote)).status, 400);
}

TEST_F(DevBackendTest, UnknownPathsAndWrongMethodsAreRefused) {
  // An unknown path gives 404, while a known path with the wrong method gives 405.
  EXPECT_EQ(send("GET", "/nothing/here").status, 404);
  EXPECT_EQ(send("GET", paths::kSignIn).status, 405);
  EXPECT_EQ(send("POST", paths::kGetUser).status, 405);
}

TEST_F(DevBackendTest, CrashReportsAreAcceptedWithoutASessionAndLogged) {
  struct Case {
    const char *method;
    QByteArray body;
    int status;
  };
  // Bodies with the report heading and a `kind:` line are accepted. A JSON body or the heading
  // alone gets 422, and GET gets 405.
  const std::vector<Case> cases = {
      {"POST", "Lorvo crash report\nkind: fatal\nsignal: SIGSEGV (11)\n", 200},
      {"POST", "Lorvo crash report\nkind: non-fatal\n", 200},
      {"POST", "{\"not\": \"a report\"}", 422},
      {"POST", "Lorvo crash report", 422},
      {"GET", {}, 405},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    // Cleared each time, so the single logged entry belongs to this case. Refused requests are
    // logged too, with their body.
    backend.clearLog();
    QNetworkRequest r = request(paths::kCrashReports);
    r.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    // An empty body is sent as no body, as the GET case needs.
    const Reply reply = finish(c.body.isEmpty() ? network.sendCustomRequest(r, c.method)
                                                : network.sendCustomRequest(r, c.method, c.body));
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 200) {
      EXPECT_TRUE(reply.json().contains("id"));
    }
    const auto logged = backend.requestsTo(paths::kCrashReports);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].body, c.body);
  }
}

} // namespace
} // namespace dev_backend
