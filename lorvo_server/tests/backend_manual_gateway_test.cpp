/*
 * Tests the manual upload gateway of LorvoBackendBloc against an in-process development backend,
 * and against a scripted raw HTTP peer or a closed port where the wire details matter. Each test
 * seeds a session into a simulated keychain and lets the authentication component load it. It then
 * runs createTranscript or submitForTraining and checks the multipart form that arrives, the error
 * text of each failure, and how an expired or refused session is renewed or ended. The backend
 * reads the same manual clock as the client, so setWallTime alone decides expiry.
 */
#include "lorvo_server_gateway/backend_manual_gateway.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include "zorpa_auth/zorpa_auth_bloc.h"

#include "dev_backend/dev_backend.h"
#include "platform/network/raw_http_peer.h"
#include "platform/secure_storage/simulated_secure_storage.h"
#include "runtime/lifetime.h"
#include "runtime/manual_clock.h"
#include "testing/event_loop.h"
#include "zorpa_utils/secure_key_value_store.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

namespace lorvo_server {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;
namespace paths = dev_backend::paths;
using zorpa_auth::AuthSession;

constexpr const char *kEmail = "anna@example.test";
// The keychain item that seedSession writes and later tests inspect; its prefix matches the store
// name given to SecureKeyValueStore in loadedBloc.
constexpr const char *kItem = "lorvo_app_credentials_v1.lorvo_auth_session";

// Keeps the part names in the order they arrived, so a whole field order can be compared at once.
std::vector<QByteArray> partNames(const dev_backend::LoggedRequest &request) {
  std::vector<QByteArray> names;
  for (const auto &part : request.parts) {
    names.push_back(part.name);
  }
  return names;
}

// A development backend with one account, and a backend component whose authentication
// component has loaded the session seeded into a fake keychain (or none).
class GatewayTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(backend.start());
    backend.addAccount(kEmail, "correct horse battery", "Anna");
    // Client and backend both start at requestTime, which is why transcript_requested_at is
    // expected as 2024-03-05T14:07:09.120Z.
    clock->setWallTime(requestTime.toSystemTime());
    // Sessions expire and renew on the same manual clock as the client, so expiry times compare
    // alike whatever the resolution of the real clock.
    backend.setWallClock([this] { return clock->wallNow(); });
  }

  // Signs in at the backend and keeps that session in the keychain.
  AuthSession seedSession() {
    const auto opened = backend.createSession(kEmail);
    const AuthSession session{opened.id, opened.token, DateTime::fromSystemTime(opened.expiresAt)};
    // Every test seeds before calling loadedBloc, because loadedBloc waits for the authentication
    // component to finish loading whatever the keychain holds at that moment.
    keychain->seed(kItem, session.encode());
    return session;
  }

  // An empty apiUrl means the development backend. Another address sends both the auth endpoints
  // (apiUrl + "/auth") and the uploads to a raw peer or to a closed port.
  std::shared_ptr<LorvoBackendBloc> loadedBloc(std::string apiUrl = {}) {
    if (apiUrl.empty()) {
      apiUrl = backend.baseUrl();
    }
    auto auth = zorpa_auth::ZorpaAuthBloc::create(
        apiUrl + "/auth",
        std::make_shared<zorpa_utils::SecureKeyValueStore>("lorvo_app_credentials_v1", keychain));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(waitUntil([&] { return !auth->apiController().session().value().isLoading(); }));
    return LorvoBackendBloc::create(auth, ServerConfig::custom(apiUrl));
  }

  static MainCreateTranscriptBody transcriptBody(std::optional<std::string> language = "de") {
    // The explicit length of 8 keeps the leading zero byte, where the constructor taking a C
    // string alone would stop at it.
    return {"audio/aac", "m4a", QByteArray("\x00\xff audio", 8), true, std::move(language)};
  }

  static MainSubmitForTrainingBody trainingBody(std::optional<std::string> edited) {
    return {"lorvo-dev",
            "Hallo Welt",
            std::move(edited),
            DateTime::local(2024, 3, 5, 14, 7, 9),
            QByteArray("RIFF", 4),
            "wav",
            "audio/wav"};
  }

  // An empty reason makes the error text fall back to the standard phrase of the status, as the
  // 201 and 503 cases show.
  static dev_backend::ScriptedReply status(int code, QByteArray reason = {}, QByteArray body = {}) {
    dev_backend::ScriptedReply reply;
    reply.status = code;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    return reply;
  }

  // Returns the message of the BackendUploadError the task raises, after checking that toString
  // prefixes it with "Exception: ". A task that succeeds records a failure and yields an empty
  // string; any other exception type propagates.
  template <typename T> static std::string uploadErrorOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const BackendUploadError &error) {
      EXPECT_EQ(error.toString(), std::string("Exception: ") + error.what());
      return error.what();
    }
    ADD_FAILURE() << "no BackendUploadError";
    return {};
  }

  const DateTime requestTime = DateTime::utc(2024, 3, 5, 14, 7, 9, 120);
  dev_backend::DevBackend backend;
  // Some tests replace it with a fresh one per case before seeding, so items deleted or stored in
  // one case cannot carry over.
  std::shared_ptr<platform::SimulatedSecureStorage> keychain =
      std::make_shared<platform::SimulatedSecureStorage>();
  runtime::ScopedManualClock clock;
};

TEST_F(GatewayTest, ATranscriptionSendsItsFieldsInOrderThenTheFile) {
  const AuthSession session = seedSession();
  backend.setTranscript("Guten Morgen");
  struct Case {
    const char *what;
    MainCreateTranscriptBody body;
    std::vector<QByteArray> names;
    std::vector<QByteArray> values;
  };
  // transcriptBody(nullopt) drops the language field; post-processing is then switched off as
  // well, to check that false is sent as text too.
  auto withoutPostProcessing = transcriptBody(std::nullopt);
  withoutPostProcessing.enablePostProcessing = false;
  // values covers only the text fields, in order; the last name, file, is checked separately
  // through parts.back().
  const Case cases[] = {
      {"German",
       transcriptBody("de"),
       {"enable_postprocessing", "transcript_requested_at", "language", "file"},
       {"true", "2024-03-05T14:07:09.120Z", "de"}},
      {"any language, no post-processing",
       withoutPostProcessing,
       {"enable_postprocessing", "transcript_requested_at", "file"},
       {"false", "2024-03-05T14:07:09.120Z"}},
  };
  const auto bloc = loadedBloc();
  for (const auto &c : cases) {
    backend.clearLog();
    const auto result = runTask(bloc->manualGateway().createTranscript(c.body));
    EXPECT_EQ(result, (MainCreateTranscriptResult{"lorvo-dev", "Guten Morgen"})) << c.what;

    // After clearLog, at(0) picks this case's single request and throws if none arrived.
    const auto sent = backend.requestsTo(paths::kTranscribe).at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("authorization"), QByteArray::fromStdString("Bearer " + session.token));
    // The boundary varies, so only the prefix of the content type is compared.
    EXPECT_TRUE(sent.header("content-type")->startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(partNames(sent), c.names) << c.what;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(sent.parts[i].data, c.values[i]) << c.what << ": " << c.names[i].constData();
      // Text fields carry no file name, which sets them apart from the file part.
      EXPECT_FALSE(sent.parts[i].fileName.has_value());
    }
    const auto &file = sent.parts.back();
    EXPECT_EQ(file.fileName, QByteArray("recording.m4a"));
    EXPECT_EQ(file.contentType, QByteArray("audio/aac"));
    // The file bytes must arrive unchanged, including the zero byte at the start.
    EXPECT_EQ(file.data, c.body.bytes);
  }
}

TEST_F(GatewayTest, ATrainingSubmissionSendsItsFieldsInOrderThenTheFile) {
  seedSession();
  struct Case {
    std::optional<std::string> edited;
    std::vector<QByteArray> names;
  };
  const Case cases[] = {
      {"Hallo, Welt!",
       {"model", "generated_text", "user_edited_text", "transcript_requested_at", "file"}},
      {std::nullopt, {"model", "generated_text", "transcript_requested_at", "file"}},
  };
  const auto bloc = loadedBloc();
  for (const auto &c : cases) {
    backend.clearLog();
    const auto result = runTask(bloc->manualGateway().submitForTraining(trainingBody(c.edited)));
    // Only the training_ prefix of the id generated by the backend is checked.
    EXPECT_EQ(result.trainingId.rfind("training_", 0), 0u) << result.trainingId;

    const auto sent = backend.requestsTo(paths::kSubmitForTraining).at(0);
    EXPECT_EQ(partNames(sent), c.names);
    EXPECT_EQ(sent.part("model")->data, "lorvo-dev");
    EXPECT_EQ(sent.part("generated_text")->data, "Hallo Welt");
    if (c.edited) {
      EXPECT_EQ(sent.part("user_edited_text")->data, QByteArray::fromStdString(*c.edited));
    }
    EXPECT_EQ(sent.part("transcript_requested_at")->data, "2024-03-05T14:07:09.000")
        << "the given local time, not converted";
    EXPECT_EQ(sent.part("file")->fileName, QByteArray("recording.wav"));
    EXPECT_EQ(sent.part("file")->contentType, QByteArray("audio/wav"));
    EXPECT_EQ(sent.part("file")->data, "RIFF");
  }
}

TEST_F(GatewayTest, AnyStatusButOkRaisesTheMessageOfItsUpload) {
  seedSession();
  const auto bloc = loadedBloc();
  const auto gateway = bloc->manualGateway();
  struct Case {
    const char *path;
    dev_backend::ScriptedReply reply;
    std::string message;
  };
  // A transcript's message holds the phrase alone, a training's the status and phrase. A 201 fails
  // too, even with a well-formed body, so only 200 counts as success.
  const Case cases[] = {
      {paths::kTranscribe, status(500, "Backend Down"),
       "Failed to create transcript: Backend Down"},
      {paths::kTranscribe, status(201, {}, R"({"model":"m","generated_text":"t"})"),
       "Failed to create transcript: Created"},
      {paths::kSubmitForTraining, status(201, {}, R"({"training_id":"x"})"),
       "Failed to submit recording for training: 201, Created"},
      {paths::kSubmitForTraining, status(503),
       "Failed to submit recording for training: 503, Service Unavailable"},
  };
  for (const auto &c : cases) {
    backend.scriptNext(c.path, c.reply);
    // Each case scripts exactly one reply on one path, and this single request uses it up.
    const std::string message =
        QString(c.path) == paths::kTranscribe
            ? uploadErrorOf(gateway.createTranscript(transcriptBody()))
            : uploadErrorOf(gateway.submitForTraining(trainingBody(std::nullopt)));
    EXPECT_EQ(message, c.message);
  }
}

// HTTP/2 replies have no reason phrase, and HTTP/1.1 ones may have an empty one.
TEST_F(GatewayTest, AReplyWithoutAReasonPhraseNamesTheStandardPhraseOfItsStatus) {
  seedSession();
  // (403 rather than 401: a 401 would ask this peer for a renewal of the session.)
  platform::test::RawHttpPeer peer({"HTTP/1.1 403 \r\nContent-Length: 0\r\n\r\n",
                                    "HTTP/1.1 201 \r\nContent-Length: 2\r\n\r\n{}",
                                    "HTTP/1.1 502 \r\nContent-Length: 0\r\n\r\n"});
  // The peer answers in the order of its list, so the three uploads below meet 403, 201 and 502 in
  // turn, each with an empty reason phrase.
  const auto bloc = loadedBloc(peer.baseUrl());
  const auto gateway = bloc->manualGateway();
  EXPECT_EQ(uploadErrorOf(gateway.createTranscript(transcriptBody())),
            "Failed to create transcript: Forbidden");
  EXPECT_EQ(uploadErrorOf(gateway.submitForTraining(trainingBody(std::nullopt))),
            "Failed to submit recording for training: 201, Created");
  EXPECT_EQ(uploadErrorOf(gateway.createTranscript(transcriptBody())),
            "Failed to create transcript: Bad Gateway");
}

TEST_F(GatewayTest, AConnectionDroppedBeforeTheReplyFailsTheUploadWhichIsSentOnce) {
  seedSession();
  const auto bloc = loadedBloc();
  dev_backend::ScriptedReply drop;
  drop.dropConnection = true;
  // scriptAlways drops every connection on the path, so a resend would be dropped too but still
  // logged and counted.
  for (const char *path : {paths::kTranscribe, paths::kSubmitForTraining}) {
    SCOPED_TRACE(path);
    backend.clearLog();
    backend.scriptAlways(path, drop);
    if (QString(path) == paths::kTranscribe) {
      EXPECT_THROW(runTask(bloc->manualGateway().createTranscript(transcriptBody())), NetworkError);
    } else {
      EXPECT_THROW(runTask(bloc->manualGateway().submitForTraining(trainingBody("x"))),
                   NetworkError);
    }
    // Drains pending events, so that a resend queued after the failure reaches the log before the
    // count.
    testing_support::drainEvents();
    EXPECT_EQ(backend.requestsTo(path).size(), 1u) << "the upload was sent again";
  }
}

TEST_F(GatewayTest, UnreadableOkRepliesAndBadInputFail) {
  seedSession();
  const auto bloc = loadedBloc();
  const auto gateway = bloc->manualGateway();
  // OK replies with a missing field, text that is not JSON, and an array instead of an object must
  // each raise ModelFormatError, not yield a partial result.
  for (const QByteArray &body :
       {QByteArray(R"({"model":"m"})"), QByteArray("not json"), QByteArray("[]")}) {
    backend.scriptNext(paths::kTranscribe, status(200, {}, body));
    EXPECT_THROW(runTask(gateway.createTranscript(transcriptBody())), ModelFormatError)
        << body.constData();
  }
  // A numeric training_id is refused as well; the field must be a string.
  backend.scriptNext(paths::kSubmitForTraining, status(200, {}, R"({"training_id":7})"));
  EXPECT_THROW(runTask(gateway.submitForTraining(trainingBody(std::nullopt))), ModelFormatError);

  backend.clearLog();
  // A space in the media type and a quote plus CR LF in the extension are refused with
  // invalid_argument before any request is made, as the empty log after clearLog shows.
  auto notAMediaType = transcriptBody();
  notAMediaType.mimeType = "audio aac";
  EXPECT_THROW(runTask(gateway.createTranscript(notAMediaType)), std::invalid_argument);
  auto badExtension = trainingBody(std::nullopt);
  badExtension.fileExtension = "wav\"\r\nX: 1";
  EXPECT_THROW(runTask(gateway.submitForTraining(badExtension)), std::invalid_argument);
  EXPECT_TRUE(backend.requests().empty()) << "refused before anything is sent";
}

TEST_F(GatewayTest, AnExpiredSessionIsRenewedBeforeTheUpload) {
  const AuthSession session = seedSession();
  const auto bloc = loadedBloc();
  // One second past expiry on the shared clock, so the client sees the session as expired before
  // it sends; expireSession makes the backend agree.
  clock->setWallTime(session.expiresAt.toSystemTime() + std::chrono::seconds(1));
  backend.expireSession(session.id);

  runTask(bloc->manualGateway().createTranscript(transcriptBody()));
  // Exactly two requests: the refresh first, then the upload. The bearer token is the same as
  // before, while the expiry moves later.
  ASSERT_EQ(backend.requests().size(), 2u);
  EXPECT_EQ(backend.requests()[0].path, paths::kRefreshSession);
  EXPECT_EQ(backend.requests()[1].path, paths::kTranscribe);
  EXPECT_EQ(backend.requests()[1].header("authorization"),
            QByteArray::fromStdString("Bearer " + session.token));
  const auto renewed = bloc->authBloc()->apiController().currentSession();
  ASSERT_TRUE(renewed.has_value());
  // The renewal moves the stored expiry past the old one, which shows the refresh reply was taken
  // over.
  EXPECT_TRUE(renewed->expiresAt.isAfter(session.expiresAt));
}

// An upload that carried the session's token and got 401 renews the session once: renewed, it
// is sent once more (a second 401 raises, with no second renewal); refused, the session ends.
TEST_F(GatewayTest, AnUnauthorizedUploadRenewsTheSessionOnceAndIsSentAgainOrEndsTheSession) {
  // endsTheToken expires the session at the backend only, so the client first learns of it from a
  // 401 and renews it. refusesTwice answers two uploads with 401 while renewal succeeds.
  // forgetsTheSession makes renewal fail too.
  enum class Server { endsTheToken, refusesTwice, forgetsTheSession };
  struct Case {
    const char *what;
    Server server;
    std::string transcriptError;
    std::string trainingError;
    std::vector<QString> paths;
  };
  const QString upload = QStringLiteral("upload");
  const Case cases[] = {
      {"the server ended the token but renews the session",
       Server::endsTheToken,
       "",
       "",
       {upload, paths::kRefreshSession, upload}},
      {"renewed, and refused again",
       Server::refusesTwice,
       "Failed to create transcript: Unauthorized",
       "Failed to submit recording for training: 401, Unauthorized",
       {upload, paths::kRefreshSession, upload}},
      {"the server forgot the session",
       Server::forgetsTheSession,
       "Failed to create transcript: Unauthorized",
       "Failed to submit recording for training: 401, Unauthorized",
       {upload, paths::kRefreshSession}},
  };
  for (const bool training : {false, true}) {
    const QString uploadPath = training ? paths::kSubmitForTraining : paths::kTranscribe;
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (training ? " (training)" : " (transcript)"));
      // A fresh keychain for each round, since the forgetsTheSession case deletes the stored item.
      keychain = std::make_shared<platform::SimulatedSecureStorage>();
      const AuthSession session = seedSession();
      const auto bloc = loadedBloc();
      auto &controller = bloc->authBloc()->apiController();
      std::vector<int> ended;
      runtime::Lifetime listening;
      // Records the status of each sessionEnded event while listening lives; only
      // forgetsTheSession expects one, carrying 401.
      controller.sessionEnded().listen(listening, [&](int status) { ended.push_back(status); });
      switch (c.server) {
      case Server::endsTheToken:
        backend.expireSession(session.id);
        break;
      case Server::refusesTwice:
        backend.scriptNext(uploadPath, status(401));
        backend.scriptNext(uploadPath, status(401));
        break;
      case Server::forgetsTheSession:
        backend.forgetSessions();
        break;
      }
      // Cleared after scripting, so the log holds only the upload and the renewal it triggers.
      backend.clearLog();

      const std::string expected = training ? c.trainingError : c.transcriptError;
      // An empty expected message means the resend succeeds. No transcript is set in this test, so
      // the text is the backend's default one.
      if (expected.empty()) {
        if (training) {
          EXPECT_FALSE(runTask(bloc->manualGateway().submitForTraining(trainingBody("x")))
                           .trainingId.empty());
        } else {
          EXPECT_EQ(runTask(bloc->manualGateway().createTranscript(transcriptBody())).generatedText,
                    "Dies ist ein Testdiktat.");
        }
      } else if (training) {
        EXPECT_EQ(uploadErrorOf(bloc->manualGateway().submitForTraining(trainingBody("x"))),
                  expected);
      } else {
        EXPECT_EQ(uploadErrorOf(bloc->manualGateway().createTranscript(transcriptBody())),
                  expected);
      }
      std::vector<QString> sent;
      for (const auto &request : backend.requests()) {
        // Both upload paths map to "upload", so one expected sequence serves transcripts and
        // training alike.
        sent.push_back(request.path == uploadPath ? upload : request.path);
        if (request.path == uploadPath) {
          EXPECT_EQ(request.header("authorization"),
                    QByteArray::fromStdString("Bearer " + session.token));
          EXPECT_TRUE(request.part("file")) << "the whole form is sent again";
        }
      }
      EXPECT_EQ(sent, c.paths);
      if (c.server == Server::forgetsTheSession) {
        // A refused renewal clears the session in memory and deletes it from the keychain.
        EXPECT_FALSE(controller.currentSession().has_value());
        EXPECT_FALSE(keychain->items().contains(kItem)) << "the stored session is deleted";
        // The end event may arrive after the task has returned, hence the wait.
        ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
        EXPECT_EQ(ended, (std::vector<int>{401}));
      } else {
        EXPECT_EQ(controller.currentSession()->id, session.id);
        EXPECT_TRUE(keychain->items().contains(kItem));
      }
      // Clears scripted replies so none carries over to the next case or to the training round.
      backend.clearScripts();
    }
  }
}

TEST_F(GatewayTest, WithoutASessionNothingIsSent) {
  struct Case {
    const char *what;
    bool seed;
    bool refreshRefused;
  };
  const Case cases[] = {
      {"signed out", false, false},
      {"expired and not renewed", true, true},
  };
  for (const auto &c : cases) {
    keychain = std::make_shared<platform::SimulatedSecureStorage>();
    std::optional<AuthSession> session;
    if (c.seed) {
      session = seedSession();
    }
    const auto bloc = loadedBloc();
    if (c.refreshRefused) {
      // The clock moves past expiry and every refresh is refused, so the client has no usable
      // session when the upload starts.
      clock->setWallTime(session->expiresAt.toSystemTime() + std::chrono::seconds(1));
      backend.scriptAlways(paths::kRefreshSession, status(401));
    }
    backend.clearLog();
    EXPECT_EQ(uploadErrorOf(bloc->manualGateway().createTranscript(transcriptBody())),
              "Failed to create transcript: not signed in")
        << c.what;
    EXPECT_EQ(uploadErrorOf(bloc->manualGateway().submitForTraining(trainingBody("x"))),
              "Failed to submit recording for training: not signed in")
        << c.what;
    // The failure happens before sending: neither upload path appears in the log.
    EXPECT_TRUE(backend.requestsTo(paths::kTranscribe).empty()) << c.what;
    EXPECT_TRUE(backend.requestsTo(paths::kSubmitForTraining).empty()) << c.what;
    // Restores SetUp's clock and clears the scripts, so the signed-out case and later cases start
    // alike.
    clock->setWallTime(requestTime.toSystemTime());
    backend.clearScripts();
  }
}

// On a kept-alive connection the server acknowledges late (about 40 ms on Linux); a body sent
// after its head in a write of its own then waits for that acknowledgement. How soon each body
// follows its head is a figure of `lorvo_dictation_bench` (`upload_body_lag_*`), not a timed
// test: here every upload of a run, over one kept-alive connection, reaches the backend whole.
TEST_F(GatewayTest, EveryUploadOfARunArrivesWholeOverTheKeptConnection) {
  seedSession();
  const auto bloc = loadedBloc();
  // Sizes rise and fall, so large and small bodies follow each other on the same connection.
  const qsizetype sizes[] = {1000, 20'000, 70'000, 20'000, 45'000, 70'000, 5'000, 20'000};
  for (const qsizetype size : sizes) {
    SCOPED_TRACE(size);
    backend.clearLog();
    auto body = transcriptBody();
    body.bytes = QByteArray(size, 'a');
    EXPECT_EQ(runTask(bloc->manualGateway().createTranscript(body)).model, "lorvo-dev");
    const auto sent = backend.requestsTo(paths::kTranscribe).at(0);
    // Both the size and the bytes of the file part are compared, so a body that was cut short or
    // spoiled fails.
    EXPECT_EQ(sent.parts.back().data.size(), size);
    EXPECT_EQ(sent.parts.back().data, body.bytes);
  }
}

TEST_F(GatewayTest, AnUnreachableBackendFailsTheUpload) {
  seedSession();
  QTcpServer probe;
  // Port 0 lets the system pick a free port; closing the server at once leaves an address on which
  // connections are refused.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(probe.serverPort());
  probe.close();
  const auto bloc = loadedBloc(unreachable);
  EXPECT_THROW(runTask(bloc->manualGateway().createTranscript(transcriptBody())), NetworkError);
}

TEST_F(GatewayTest, TheBackendComponentPutsTheTokenOnItsClientAndGivesNewGateways) {
  const AuthSession session = seedSession();
  const auto bloc = loadedBloc();
  // The component's configuration equals a custom one for the same address, and that address
  // reaches both its own client and the gateways it hands out.
  EXPECT_EQ(bloc->config(), ServerConfig::custom(backend.baseUrl()));
  EXPECT_EQ(bloc->api().baseUrl(), backend.baseUrl());
  const auto user = runTask(bloc->api().authV1UserGetUserGet());
  EXPECT_EQ(user.statusCode, 200);
  // The component's own client also sends the bearer token, on requests other than uploads.
  EXPECT_EQ(backend.requestsTo(paths::kGetUser).at(0).header("authorization"),
            QByteArray::fromStdString("Bearer " + session.token));
  const auto gateway = bloc->manualGateway();
  EXPECT_EQ(gateway.api().baseUrl(), backend.baseUrl());
  // A gateway shares the component's authentication component, as the equal pointers show, so a
  // renewal made through one is seen by the other.
  EXPECT_EQ(gateway.authBloc(), bloc->authBloc());
}

TEST_F(GatewayTest, AGatewayDroppedDuringItsUploadStillFinishes) {
  seedSession();
  auto bloc = loadedBloc();
  dev_backend::ScriptedReply slow;
  // A 50 ms delay keeps the upload in flight while the gateway and the component are released.
  slow.delay = std::chrono::milliseconds(50);
  backend.scriptNext(paths::kTranscribe, slow);
  auto gateway = std::make_unique<BackendManualGateway>(bloc->manualGateway());
  auto upload = gateway->createTranscript(transcriptBody());
  // The task from createTranscript must still complete after both the gateway and the component
  // that made it are destroyed.
  gateway.reset();
  bloc.reset();
  EXPECT_EQ(runTask(std::move(upload)).model, "lorvo-dev");
}

} // namespace
} // namespace lorvo_server
