// The development backend on a data folder: a backend started again on the same folder still
// knows the accounts, sessions and settings of the one before, so a program that stayed signed
// in keeps working; one on a fresh folder knows none of them.
#include "dev_backend/backend_store.h"
#include "dev_backend/dev_backend.h"

#include "testing/event_loop.h"

#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <memory>

// A namespace of its own: the test sources are compiled as one unit.
namespace dev_backend::kept_data_test {
namespace {

using Json = nlohmann::json;

struct Reply {
  int status = 0;
  Json json;
};

// Sends one request to a backend on `port`, with the bearer `token` when given.
Reply send(quint16 port, const QByteArray &method, const QString &path, const QByteArray &body = {},
           const std::string &token = {}) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
  if (!token.empty()) {
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(token));
  }
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  std::unique_ptr<QNetworkReply> reply(body.isEmpty()
                                           ? network.sendCustomRequest(request, method)
                                           : network.sendCustomRequest(request, method, body));
  testing_support::runTask([](QNetworkReply *r) -> QCoro::Task<> { co_await r; }(reply.get()));
  const QByteArray text = reply->readAll();
  return Reply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
               Json::parse(text.toStdString(), nullptr, false)};
}

mode_t modeOf(const QString &path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

constexpr const char *kSignUpBody =
    R"({"name":"Anna","email":"anna@example.test","password":"longenough"})";

// What a backend on `folder` answers for the session that the sign-up gave.
struct Knows {
  int getUser = 0;
  int refresh = 0;
  int signIn = 0;
  bool training = false;
};

Knows askBackendOn(const QString &folder, const std::string &token) {
  DevBackend backend;
  backend.keepDataIn(folder);
  EXPECT_TRUE(backend.start());
  Knows knows;
  knows.getUser = send(backend.port(), "GET", paths::kGetUser, {}, token).status;
  const Reply settings = send(backend.port(), "GET", paths::kGetUserSettings, {}, token);
  knows.training =
      settings.status == 200 && settings.json.value("use_recordings_for_training", false);
  knows.refresh = send(backend.port(), "POST", paths::kRefreshSession, {}, token).status;
  knows.signIn = send(backend.port(), "POST", paths::kSignIn,
                      R"({"email":"anna@example.test","password":"longenough"})")
                     .status;
  return knows;
}

TEST(DevBackendKeptData, ABackendStartedAgainOnItsFolderKnowsTheAccountAndTheSession) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString folder = scratch.filePath("data/lorvo_dev_backend");
  std::string token;
  std::string sessionId;
  {
    DevBackend first;
    first.keepDataIn(folder);
    ASSERT_TRUE(first.start());
    const Reply signUp = send(first.port(), "POST", paths::kSignUp, kSignUpBody);
    ASSERT_EQ(signUp.status, 200);
    token = signUp.json.at("token").get<std::string>();
    sessionId = signUp.json.at("session_id").get<std::string>();
    ASSERT_EQ(send(first.port(), "POST", paths::kUpdateUserSettings,
                   R"({"use_recordings_for_training":true})", token)
                  .status,
              200);
    first.stop();
  }

  const Knows again = askBackendOn(folder, token);
  EXPECT_EQ(again.getUser, 200) << "the token still opens the endpoints";
  EXPECT_TRUE(again.training) << "the settings were kept";
  EXPECT_EQ(again.refresh, 200) << "the session can be renewed";
  EXPECT_EQ(again.signIn, 200) << "the account and its password were kept";

  // A third start: ids go on from where the last run left off, so no new session takes the id
  // of a kept one.
  DevBackend third;
  third.keepDataIn(folder);
  ASSERT_TRUE(third.start());
  third.addAccount("ben@example.test", "longenough", "Ben");
  const Session opened = third.createSession("ben@example.test");
  EXPECT_NE(opened.id, sessionId);
  EXPECT_TRUE(third.session(sessionId).has_value());

  // Only the user may read the folder and the file: the file holds bearer tokens.
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(QDir(folder).filePath(BackendStore::kFileName)), 0600u);
  QFile file(QDir(folder).filePath(BackendStore::kFileName));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("longenough")) << "no password is kept in clear";
}

TEST(DevBackendKeptData, AFreshFolderOrForgottenSessionsKnowNoSession) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  std::string token;
  {
    DevBackend first;
    first.keepDataIn(scratch.filePath("kept"));
    ASSERT_TRUE(first.start());
    const Reply signUp = send(first.port(), "POST", paths::kSignUp, kSignUpBody);
    ASSERT_EQ(signUp.status, 200);
    token = signUp.json.at("token").get<std::string>();
  }
  const Knows fresh = askBackendOn(scratch.filePath("fresh"), token);
  EXPECT_EQ(fresh.getUser, 401);
  EXPECT_EQ(fresh.refresh, 401);
  EXPECT_EQ(fresh.signIn, 401) << "no account either";

  {
    DevBackend forgetting;
    forgetting.keepDataIn(scratch.filePath("kept"));
    forgetting.forgetSessions();
  }
  const Knows forgotten = askBackendOn(scratch.filePath("kept"), token);
  EXPECT_EQ(forgotten.getUser, 401);
  EXPECT_EQ(forgotten.refresh, 401) << "a forgotten session cannot be renewed";
  EXPECT_EQ(forgotten.signIn, 200) << "the account stays";
}

TEST(DevBackendKeptData, AFolderThatCannotHoldTheFileIsRefused) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  QFile blocker(scratch.filePath("not_a_folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  DevBackend backend;
  EXPECT_THROW(backend.keepDataIn(scratch.filePath("not_a_folder")), std::runtime_error);
  EXPECT_THROW(backend.keepDataIn(QStringLiteral("relative/folder")), std::runtime_error);
}

} // namespace
} // namespace dev_backend::kept_data_test
