/*
 * Tests PermissionBloc with ScriptedPermissions, a queries object whose answers wait 10 ms on a
 * manual clock, record the order of questions and can throw on a chosen one. Time only moves when
 * a test advances the clock. That lets the tests watch each question go out one after the other,
 * read the published result after advanceAll, and destroy the bloc between questions. Failures are
 * collected by a scoped uncaught-error handler and matched by label and message.
 */
#include "blocs/permission/permission_bloc.h"

#include "runtime/manual_clock.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;

// Answers every question after 10 ms of the manual clock, as the channel would, and records the
// order in which they were asked.
class ScriptedPermissions : public PermissionQueries {
public:
  QCoro::Task<bool> isInputMonitoringEnabled() override { return answer("inputMonitoring"); }
  QCoro::Task<bool> isAccessibilityTrusted() override { return answer("accessibility"); }
  QCoro::Task<bool> isMicrophonePermissionGranted() override { return answer("microphone"); }
  // This works like answer, but returns the scripted reasons.
  QCoro::Task<NotGrantedReasons> notGrantedReasons() override {
    asked.push_back("reasons");
    co_await runtime::Clock::current().delay(10ms);
    if (failing == "reasons") {
      throw std::runtime_error("channel closed");
    }
    co_return reasons;
  }
  QCoro::Task<bool> requestMicrophoneAccess() override { return answer("requestMicrophone"); }
  // Records the call and finishes at once, without waiting on the clock.
  QCoro::Task<> openAccessibilitySettings() override {
    asked.push_back("openAccessibilitySettings");
    co_return;
  }

  std::map<std::string, bool> answers;
  NotGrantedReasons reasons;
  // The name of the question that throws "channel closed" after its delay; empty means none
  // throws.
  std::optional<std::string> failing;
  std::vector<std::string> asked;

private:
  // The question is taken by value, so its name outlives the caller's temporary across the
  // suspension.
  QCoro::Task<bool> answer(std::string question) {
    asked.push_back(question);
    co_await runtime::Clock::current().delay(10ms);
    if (failing == question) {
      throw std::runtime_error("channel closed");
    }
    // operator[] gives false for a question with no scripted answer.
    co_return answers[question];
  }
};

class PermissionTest : public ::testing::Test {
protected:
  // Four drained 10 ms steps cover the longest read: three grants and the reasons, asked one after
  // the other.
  void advanceAll() {
    for (int i = 0; i < 4; ++i) {
      clock->advance(10ms);
      drainEvents();
    }
  }
  // The ScriptedPermissions delays wait on this clock, so an answer arrives only when a test
  // advances it.
  runtime::ScopedManualClock clock;
  std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
};

TEST_F(PermissionTest, AsksTheThreeQuestionsInOrderOneAfterTheOtherAndPublishesTheAnswers) {
  permissions->answers = {
      {"inputMonitoring", true}, {"accessibility", false}, {"microphone", true}};
  PermissionBloc bloc(permissions);
  // The read started by the constructor is still waiting, so nothing is published.
  EXPECT_EQ(bloc.macosResult.value(), std::nullopt);
  EXPECT_EQ(bloc.windowsResult.value(), std::nullopt);
  // Only the first question is out until its answer arrives.
  EXPECT_EQ(permissions->asked, std::vector<std::string>{"inputMonitoring"});
  // The first answer arrives, and only then does the second question go out.
  clock->advance(10ms);
  drainEvents();
  EXPECT_EQ(permissions->asked, (std::vector<std::string>{"inputMonitoring", "accessibility"}));
  advanceAll();
  // Accessibility is missing, so the reasons are asked last.
  EXPECT_EQ(permissions->asked, (std::vector<std::string>{"inputMonitoring", "accessibility",
                                                          "microphone", "reasons"}));
  // The scripted reasons are empty in this test, so the missing accessibility grant carries an
  // empty reason.
  EXPECT_EQ(bloc.macosResult.value(), (MacosPermissionResult{true, false, true, "", ""}));
  EXPECT_EQ(bloc.macosResult.value()->toString(),
            "MacosPermissionResult(inputMonitoring: true, accessibilityTools: false, "
            "microphoneAccess: true)");

  // A reload asks again and publishes the new state; nothing asks by itself meanwhile. With
  // every grant there, no reason is asked.
  permissions->answers["accessibility"] = true;
  // An hour passes with no call, and the count stays at four: nothing asks again by itself.
  clock->advance(std::chrono::hours(1));
  drainEvents();
  EXPECT_EQ(permissions->asked.size(), 4u);
  runtime::fireAndForget(bloc.reloadMacosPermissions());
  advanceAll();
  // Three more questions and no reasons, since every grant is now there: 4 + 3 = 7.
  EXPECT_EQ(permissions->asked.size(), 7u);
  EXPECT_EQ(bloc.macosResult.value(), (MacosPermissionResult{true, true, true, "", ""}));
}

// One grant combination, the reasons the channel returns for it, and the two reasons expected in
// the result.
struct ReasonCase {
  const char *name;
  bool inputMonitoring;
  bool accessibility;
  NotGrantedReasons reasons;
  std::string accessibilityReason;
  std::string inputMonitoringReason;
};

class PermissionReasons : public PermissionTest, public testing::WithParamInterface<ReasonCase> {};

// Only the reason of a missing grant is kept: one of a grant that was granted when asked
// belongs to another moment.
TEST_P(PermissionReasons, ArePublishedWithTheMissingGrantsOnly) {
  const ReasonCase &test = GetParam();
  // The microphone is granted in every case; only the two grants that have reasons vary.
  permissions->answers = {{"inputMonitoring", test.inputMonitoring},
                          {"accessibility", test.accessibility},
                          {"microphone", true}};
  permissions->reasons = test.reasons;
  PermissionBloc bloc(permissions);
  advanceAll();
  ASSERT_TRUE(bloc.macosResult.value().has_value());
  EXPECT_EQ(bloc.macosResult.value()->accessibilityTools, test.accessibility);
  EXPECT_EQ(bloc.macosResult.value()->inputMonitoring, test.inputMonitoring);
  EXPECT_EQ(bloc.macosResult.value()->accessibilityReason, test.accessibilityReason);
  EXPECT_EQ(bloc.macosResult.value()->inputMonitoringReason, test.inputMonitoringReason);
}

// In OnlyAccessibilityMissing the channel also returns an input monitoring reason, which is
// dropped because that grant is true. MissingWithoutReason shows that empty reasons stay empty.
INSTANTIATE_TEST_SUITE_P(
    Grants, PermissionReasons,
    testing::Values(
        ReasonCase{"BothMissing", false, false, {"Wayland", "Wayland"}, "Wayland", "Wayland"},
        ReasonCase{"OnlyAccessibilityMissing", true, false, {"no XTest", "stale"}, "no XTest", ""},
        ReasonCase{
            "OnlyInputMonitoringMissing", false, true, {"stale", "no XInput"}, "", "no XInput"},
        ReasonCase{"MissingWithoutReason", false, false, {}, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PermissionTest, AFailureToAskTheReasonsPublishesNothing) {
  std::vector<std::string> failures;
  runtime::ScopedUncaughtErrorHandler handler(
      [&failures](std::exception_ptr error, const std::string &what) {
        failures.push_back(what + ": " + runtime::describeError(error));
      });
  // Only input monitoring is missing, so the reasons are asked, and that question fails.
  permissions->answers = {
      {"inputMonitoring", false}, {"accessibility", true}, {"microphone", true}};
  permissions->failing = "reasons";
  PermissionBloc bloc(permissions);
  advanceAll();
  // The constructor's read reports under its fireAndForget label.
  EXPECT_EQ(failures, std::vector<std::string>{"reading the permissions: channel closed"});
  EXPECT_EQ(bloc.macosResult.value(), std::nullopt);
}

TEST_F(PermissionTest, AFailureAtConstructionIsReportedAndAReloadFailureReachesTheCaller) {
  std::vector<std::string> failures;
  runtime::ScopedUncaughtErrorHandler handler(
      [&failures](std::exception_ptr error, const std::string &what) {
        failures.push_back(what + ": " + runtime::describeError(error));
      });
  permissions->failing = "accessibility";
  PermissionBloc bloc(permissions);
  advanceAll();
  EXPECT_EQ(failures, std::vector<std::string>{"reading the permissions: channel closed"});
  EXPECT_EQ(bloc.macosResult.value(), std::nullopt);
  // The microphone was never asked after the failure.
  EXPECT_EQ(permissions->asked, (std::vector<std::string>{"inputMonitoring", "accessibility"}));

  // The reload now fails at the third question instead.
  permissions->failing = "microphone";
  bool failed = false;
  // The lambda takes references; bloc and failed outlive the task, which is kept in running below.
  auto reload = [](PermissionBloc &b, bool &failedFlag) -> QCoro::Task<> {
    try {
      co_await b.reloadMacosPermissions();
    } catch (const std::runtime_error &) {
      failedFlag = true;
    }
  };
  // Holding the task in running lets it progress during advanceAll. Its exception is caught
  // inside, so the flag is the only trace.
  QCoro::Task<> running = reload(bloc, failed);
  advanceAll();
  EXPECT_TRUE(failed);
  // Neither read finished, so nothing was ever published.
  EXPECT_EQ(bloc.macosResult.value(), std::nullopt);
}

TEST_F(PermissionTest, AnAnswerArrivingAfterTheBlocIsGoneEndsTheReload) {
  auto bloc = std::make_unique<PermissionBloc>(permissions);
  // The bloc goes while the first question is still out.
  bloc.reset();
  advanceAll();
  // After the first answer the read finds lifetime_ gone and asks nothing more. The queries object
  // is still held by the test and by the read.
  EXPECT_EQ(permissions->asked, std::vector<std::string>{"inputMonitoring"});
}

} // namespace
} // namespace lorvo_app
