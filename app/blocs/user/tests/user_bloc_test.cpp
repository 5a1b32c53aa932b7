// The user component against the development backend.
#include "blocs/user/user_bloc.h"

#include "dev_backend/dev_backend.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// Adds the bearer token of one backend session to every request.
class BearerToken : public lorvo_server::RequestInterceptor {
public:
  explicit BearerToken(std::string token) : token_(std::move(token)) {}
  // Runs on each outgoing request and adds the header before it is sent; with a token the backend
  // does not know, it answers 401, as the construction-failure test expects.
  QCoro::Task<lorvo_server::HttpRequest> onRequest(lorvo_server::HttpRequest request) override {
    request.headers.add("Authorization", QByteArray::fromStdString("Bearer " + token_));
    co_return request;
  }

private:
  std::string token_;
};

class UserBlocTest : public ::testing::Test {
protected:
  // Builds a canned reply that scriptNext returns for the next request to one path.
  static dev_backend::ScriptedReply reply(int status, QByteArray body) {
    dev_backend::ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    return scripted;
  }

  // Each test starts its own development backend with one account and one session, whose token the
  // bloc's requests carry.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    server.addAccount("ada@example.org", "secret-password", "Ada");
    token = server.createSession("ada@example.org").token;
  }

  // A backend component whose client adds `bearer` to every request, so a bad token makes every
  // call fail.
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backend(std::string bearer) {
    auto config = lorvo_server::ServerConfig::custom(server.baseUrl());
    auto api = lorvo_server::LorvoBackendApi::create(
        server.baseUrl(), {std::make_shared<BearerToken>(std::move(bearer))});
    return std::make_shared<lorvo_server::LorvoBackendBloc>(config, nullptr, api);
  }

  dev_backend::DevBackend server;
  std::string token;
  std::vector<std::string> failures;
  // Collects what reaches the uncaught-error handler, such as a failed read started by the
  // constructor; tests expect it empty unless they provoke that failure.
  runtime::ScopedUncaughtErrorHandler handler{
      [this](std::exception_ptr error, const std::string &what) {
        failures.push_back(what + ": " + runtime::describeError(error));
      }};
};

TEST_F(UserBlocTest, ReadsTheUserThenItsSettingsAtConstruction) {
  UserBloc bloc(backend(token));
  EXPECT_EQ(bloc.user.value(), std::nullopt);
  EXPECT_EQ(bloc.userSettings.value(), std::nullopt);
  // The settings are published after the user, so once they appear both reads are done.
  ASSERT_TRUE(waitUntil([&bloc] { return bloc.userSettings.value().has_value(); }));
  ASSERT_TRUE(bloc.user.value().has_value());
  EXPECT_EQ(bloc.user.value()->email, "ada@example.org");
  EXPECT_EQ(bloc.user.value()->name, "Ada");
  EXPECT_EQ(bloc.userSettings.value(), UserSettings{false});
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/auth/v1/user/get_user");
  EXPECT_EQ(requests[1].path, "/user/v1/get_user_settings");
  EXPECT_TRUE(failures.empty());
}

TEST_F(UserBlocTest, ARefusedRequestFailsTheRefreshAndKeepsTheHolders) {
  UserBloc bloc(backend(token));
  ASSERT_TRUE(waitUntil([&bloc] { return bloc.userSettings.value().has_value(); }));
  const auto user = bloc.user.value();

  // The settings step is refused: the user is published again, the settings are kept.
  server.scriptNext("/user/v1/get_user_settings", reply(500, "{}"));
  // The user step succeeds and publishes an equal user again before the settings step throws.
  EXPECT_THROW(runTask(bloc.refreshData()), std::runtime_error);
  drainEvents();
  EXPECT_EQ(bloc.user.value(), user);
  EXPECT_EQ(bloc.userSettings.value(), UserSettings{false});

  // A reply without a body fails the first step; nothing is published.
  server.scriptNext("/auth/v1/user/get_user", reply(200, ""));
  EXPECT_THROW(runTask(bloc.refreshData()), std::runtime_error);
  // Two settings requests in all, one at construction and one from the first refresh; the failed
  // user step kept the second refresh from asking.
  EXPECT_EQ(server.requestsTo("/user/v1/get_user_settings").size(), 2u);
}

TEST_F(UserBlocTest, AFailureAtConstructionGoesToTheUncaughtErrorHandler) {
  UserBloc bloc(backend("not-a-token"));
  // The constructor's fire-and-forget read reports its failure under the label "reading the user",
  // followed by the message that bodyOf built.
  ASSERT_TRUE(waitUntil([this] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{
                          "reading the user: reading the user failed with HTTP status 401"});
  EXPECT_EQ(bloc.user.value(), std::nullopt);
  EXPECT_EQ(server.requestsTo("/user/v1/get_user_settings").size(), 0u);
}

TEST_F(UserBlocTest, AReplyArrivingAfterTheBlocIsGonePublishesNothing) {
  auto bloc = std::make_unique<UserBloc>(backend(token));
  bloc.reset();
  // The user request was already sent; its reply finds the lifetime ended, so nothing is published
  // and no settings request follows.
  ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 1; }));
  drainEvents();
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(server.requestsTo("/user/v1/get_user_settings").size(), 0u);
}

// A refresh whose bloc is destroyed while a request is under way (the shells' components go at
// sign-out, and the backend with them): its failure is dropped, not reported to whoever installed
// the handler next.
TEST_F(UserBlocTest, AFailureAfterTheBlocIsGoneIsDropped) {
  auto bloc = std::make_unique<UserBloc>(backend(token));
  ASSERT_TRUE(waitUntil([&bloc] { return bloc->userSettings.value().has_value(); }));
  server.scriptNext("/auth/v1/user/get_user", reply(500, "{}"));
  QCoro::Task<> refreshing = bloc->refreshData();
  // Destroying the bloc while the refresh's user request is under way drops the scripted 500
  // failure, so runTask finishes without throwing and the handler stays empty.
  bloc.reset();
  EXPECT_NO_THROW(runTask(std::move(refreshing)));
  drainEvents();
  EXPECT_TRUE(failures.empty()) << failures.front();
}

} // namespace
} // namespace lorvo_app
