/*
 * Tests the permissions method channel against a simulated permissions service. The harness
 * installs the shared SimulatedPermissions object before the engine is built, registers the
 * plugin, and opens a channel. call() then sends a method and waits for its reply. Tests set grant
 * flags and reasons on the shared object, and read its request counters and opened panes
 * afterwards. A separate test drives the plugin without the engine to check when and on which
 * thread answers are sent.
 */
#include "lorvo_native_tools_native/macos_permissions_plugin.h"

#include "engine/engine.h"
#include "platform/permissions/simulated_permissions.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <thread>

namespace lorvo_native_tools {
namespace {

using engine::Value;
using platform::SettingsPane;
using platform::SimulatedPermissions;

// Builds an engine whose only installed service is the simulated permissions, and registers under
// the aggregate plugin's registrar key.
class PermissionsHarness : public ::testing::Test {
protected:
  PermissionsHarness() {
    // Installation must come before registration: without the service, registration throws
    // std::logic_error, as the last test shows.
    services.install<platform::PermissionsPlatform>(permissions);
    engine = std::make_unique<engine::Engine>(services);
    MacOSPermissionsPlugin::registerWith(engine->registrarForPlugin("LorvoNativeToolsPlugin"));
    channel = std::make_unique<engine::MethodChannel>(MacOSPermissionsPlugin::kChannel,
                                                      engine->appMessenger());
  }
  // The simulated answers are joined and pending events drained before the channel and engine are
  // destroyed, so nothing is delivered to them after teardown.
  ~PermissionsHarness() override {
    permissions->joinAnswers();
    testing_support::drainEvents();
    channel.reset();
    engine.reset();
  }

  // When no reply arrives, the EXPECT records a failure and a default MethodReply is returned so
  // the test can go on.
  engine::MethodReply call(const std::string &method, Value arguments = Value()) {
    std::optional<engine::MethodReply> reply;
    channel->invokeMethod(method, arguments, [&](const engine::MethodReply &r) { reply = r; });
    EXPECT_TRUE(testing_support::waitUntil([&] { return reply.has_value(); })) << method;
    return reply.value_or(engine::MethodReply{});
  }

  // The test keeps this shared handle to set grants and read counters while the plugin holds the
  // same object.
  std::shared_ptr<SimulatedPermissions> permissions = std::make_shared<SimulatedPermissions>();
  engine::ServiceRegistry services;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::MethodChannel> channel;
};

// The three grant flags to put on the service, and the Boolean the method should answer.
struct GrantCase {
  const char *method;
  bool accessibility;
  bool inputMonitoring;
  bool microphone;
  bool expected;
};

class Grants : public PermissionsHarness, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(Grants, AnswerTheGrantAskedFor) {
  permissions->accessibility = GetParam().accessibility;
  permissions->inputMonitoring = GetParam().inputMonitoring;
  permissions->microphone = GetParam().microphone;
  // Arguments are ignored, whatever they are.
  const engine::MethodReply reply = call(GetParam().method, Value(engine::ValueMap{{"x", 1}}));
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, Value(GetParam().expected));
}

// In every pair the two grants not asked for are set opposite to the one asked for. For example,
// isAccessibilityTrusted with (false, true, true) must answer false. So a method that read the
// wrong grant would fail.
INSTANTIATE_TEST_SUITE_P(
    Plugin, Grants,
    ::testing::Values(GrantCase{"isAccessibilityTrusted", true, false, false, true},
                      GrantCase{"isAccessibilityTrusted", false, true, true, false},
                      GrantCase{"requestAccessibilityAccess", true, false, false, true},
                      GrantCase{"requestAccessibilityAccess", false, true, true, false},
                      GrantCase{"isInputMonitoringEnabled", false, true, false, true},
                      GrantCase{"isInputMonitoringEnabled", true, false, true, false},
                      GrantCase{"isMicrophonePermissionGranted", false, false, true, true},
                      GrantCase{"isMicrophonePermissionGranted", true, true, false, false},
                      GrantCase{"requestMicrophoneAccess", false, false, true, true},
                      GrantCase{"requestMicrophoneAccess", true, true, false, false}),
    [](const auto &info) {
      // Each method appears once granted and once denied, so names such as
      // "isAccessibilityTrustedGranted" are unique.
      return std::string(info.param.method) + (info.param.expected ? "Granted" : "Denied");
    });

// The two grant flags, the reason the service gives for each, and the map permissionReasons should
// answer.
struct ReasonCase {
  const char *name;
  bool accessibility;
  bool inputMonitoring;
  std::string accessibilityReason;
  std::string inputMonitoringReason;
  engine::ValueMap expected;
};

class Reasons : public PermissionsHarness, public ::testing::WithParamInterface<ReasonCase> {};

// Only the grants that are not granted and have a reason are named.
TEST_P(Reasons, NameTheGrantsNotGrantedWithTheirReason) {
  permissions->accessibility = GetParam().accessibility;
  permissions->inputMonitoring = GetParam().inputMonitoring;
  permissions->accessibilityReason = GetParam().accessibilityReason;
  permissions->inputMonitoringReason = GetParam().inputMonitoringReason;
  const engine::MethodReply reply = call("permissionReasons", Value(engine::ValueMap{{"x", 1}}));
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, Value(GetParam().expected));
}

// "OnlyInputMonitoringMissing" gives one entry, because the granted accessibility's reason is left
// out. "MissingWithoutReason" gives an empty map although both grants are missing, because both
// reasons are empty.
INSTANTIATE_TEST_SUITE_P(
    Plugin, Reasons,
    ::testing::Values(ReasonCase{"BothGranted", true, true, "unused", "unused", {}},
                      ReasonCase{"BothMissing",
                                 false,
                                 false,
                                 "no XTest",
                                 "Wayland",
                                 {{"accessibility", "no XTest"}, {"inputMonitoring", "Wayland"}}},
                      ReasonCase{"OnlyInputMonitoringMissing",
                                 true,
                                 false,
                                 "unused",
                                 "no XInput",
                                 {{"inputMonitoring", "no XInput"}}},
                      ReasonCase{"MissingWithoutReason", false, false, "", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The microphone starts denied. With grantOnRequest set, the request answers true, and the later
// check sees the grant. The two checks do not count as requests.
TEST_F(PermissionsHarness, MicrophoneRequestAnswersWhatItGranted) {
  permissions->grantOnRequest = true;
  EXPECT_EQ(call("isMicrophonePermissionGranted").value, Value(false));
  EXPECT_EQ(call("requestMicrophoneAccess").value, Value(true));
  EXPECT_EQ(call("isMicrophonePermissionGranted").value, Value(true));
  EXPECT_EQ(permissions->microphoneRequests, 1);
}

// Checking accessibility leaves the request counter at 0. Only the explicit request raises it to
// 1.
TEST_F(PermissionsHarness, AccessibilityCheckNeverPrompts) {
  call("isAccessibilityTrusted");
  EXPECT_EQ(permissions->accessibilityRequests, 0);
  call("requestAccessibilityAccess");
  EXPECT_EQ(permissions->accessibilityRequests, 1);
}

// openedPanes records the panes in the order they were asked for.
TEST_F(PermissionsHarness, SettingsPanesAnswerNullOnceAsked) {
  const engine::MethodReply accessibility = call("openAccessibilitySettings");
  ASSERT_EQ(accessibility.kind, engine::MethodReply::Kind::Success);
  EXPECT_TRUE(accessibility.value.isNull());
  EXPECT_TRUE(call("openInputMonitoringSettings").value.isNull());
  EXPECT_EQ(permissions->openedPanes, (std::vector<SettingsPane>{SettingsPane::Accessibility,
                                                                 SettingsPane::InputMonitoring}));
}

TEST_F(PermissionsHarness, UnknownMethodIsNotImplemented) {
  EXPECT_EQ(call("requestCameraAccess").kind, engine::MethodReply::Kind::NotImplemented);
}

// Records the thread an answer is given on.
class RecordingResult : public engine::MethodResult {
public:
  // Hands the answered value and the id of the answering thread to the test.
  explicit RecordingResult(std::function<void(Value, std::thread::id)> onAnswer)
      : onAnswer_(std::move(onAnswer)) {}
  void success(const Value &value) override { onAnswer_(value, std::this_thread::get_id()); }
  // Errors and not-implemented answers are dropped, so a wrong kind of answer leaves `answer`
  // empty and the wait below fails.
  void error(const std::string &, const std::string &, const Value &) override {}
  void notImplemented() override {}

private:
  std::function<void(Value, std::thread::id)> onAnswer_;
};

// Drives the plugin directly, without engine or channel, so the test sees exactly when the result
// object is called. Every grant is set, so each check answers true and permissionReasons answers
// an empty map.
TEST(MacOSPermissionsPlugin, EveryAnswerIsSentFromTheMainThreadAfterTheCall) {
  const std::pair<const char *, Value> cases[] = {
      {"isAccessibilityTrusted", Value(true)},   {"requestAccessibilityAccess", Value(true)},
      {"isInputMonitoringEnabled", Value(true)}, {"isMicrophonePermissionGranted", Value(true)},
      {"requestMicrophoneAccess", Value(true)},  {"permissionReasons", Value(engine::ValueMap{})}};
  for (const auto &[method, expected] : cases) {
    SCOPED_TRACE(method);
    auto permissions = std::make_shared<SimulatedPermissions>();
    permissions->accessibility = true;
    permissions->inputMonitoring = true;
    permissions->microphone = true;
    MacOSPermissionsPlugin plugin(permissions);
    std::optional<std::pair<Value, std::thread::id>> answer;
    plugin.handle(engine::MethodCall{method, Value()},
                  std::make_unique<RecordingResult>(
                      [&](Value value, std::thread::id thread) { answer.emplace(value, thread); }));
    // Never inside the call.
    EXPECT_FALSE(answer.has_value());
    // The answers of the simulated service are joined first; only then does the test wait for the
    // answer.
    permissions->joinAnswers();
    ASSERT_TRUE(testing_support::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->first, expected);
    // The answer must arrive on the test's own thread, which runs the event loop.
    EXPECT_EQ(answer->second, std::this_thread::get_id());
  }
}

// No permissions service is installed in `services`, so registration must throw.
TEST(MacOSPermissionsPlugin, RegistrationNeedsThePermissionsService) {
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  EXPECT_THROW(
      MacOSPermissionsPlugin::registerWith(engine.registrarForPlugin("LorvoNativeToolsPlugin")),
      std::logic_error);
}

} // namespace
} // namespace lorvo_native_tools
