// The application end of the native-tools channels, against the host's own plug-ins on
// simulated devices and grants, and against a scripted host for the answers those never give.
#include "lorvo_native_tools/channel_data_error.h"
#include "lorvo_native_tools/lorvo_native_tools.h"
#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"

#include "lorvo_native_tools_native/macos_permissions_plugin.h"
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "engine/engine.h"
#include "platform/hid/simulated_hid_platform.h"
#include "platform/permissions/simulated_permissions.h"
#include "runtime/tasks.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace lorvo_native_tools {
namespace {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using testing_support::runTask;
namespace key = platform::hid_property;

// Values a stream delivered, kept while the test runs.
template <typename T> struct Collected {
  std::vector<T> values;
  // Passed to listen as the subscription's lifetime; the callback captures this, so the Collected
  // must outlive any delivery.
  runtime::Lifetime listening;
  explicit Collected(ChannelStream<T> &stream) {
    // Values arrive through the event loop, so tests poll with waitUntil instead of reading right
    // after the host acts.
    stream.values().listen(listening, [this](const T &value) { values.push_back(value); });
  }
};

// Runs the real host plug-ins over a simulated HID system and simulated permissions, with the
// channel client installed as the platform that the LorvoNativeTools services reach.
class NativeToolsClient : public ::testing::Test {
protected:
  NativeToolsClient() {
    engine = std::make_unique<engine::Engine>(services);
    // Both plug-ins register on the one registrar, each over its own simulation, which the tests
    // then drive and inspect.
    engine::PluginRegistrar &registrar = engine->registrarForPlugin("LorvoNativeToolsPlugin");
    MacOSPermissionsPlugin::registerWith(registrar, permissions);
    UsbHidListenerPlugin::registerWith(registrar, system);
    client = std::make_shared<MethodChannelLorvoNativeTools>(engine->appMessenger());
    // This global install is what lets LorvoNativeTools::usbHid and permissions find the client;
    // the test without this fixture shows that every call fails when none is installed.
    engine::ServiceRegistry::global().install<LorvoNativeToolsPlatform>(client);
  }
  ~NativeToolsClient() override {
    // Order matters: uninstall first so no new calls reach the client, drain pending events, let
    // the simulated permissions finish their answers and drain those replies, then drop the client
    // before the engine whose messenger it uses.
    engine::ServiceRegistry::global().removeIfInstalled<LorvoNativeToolsPlatform>(client);
    testing_support::drainEvents();
    permissions->joinAnswers();
    testing_support::drainEvents();
    client.reset();
    engine.reset();
  }

  // 2321 and 3100 are the ids that sendData's fixed microphone constants reach, so only the
  // interface number varies between attached devices.
  std::shared_ptr<platform::SimulatedHidDevice> attachMicrophone(std::int64_t interface) {
    return system->attach(platform::HidProperties{{key::kVendorId, std::int64_t{2321}},
                                                  {key::kProductId, std::int64_t{3100}},
                                                  {key::kInterfaceNumber, interface}});
  }

  std::shared_ptr<platform::SimulatedHidPlatform> system =
      std::make_shared<platform::SimulatedHidPlatform>();
  std::shared_ptr<platform::SimulatedPermissions> permissions =
      std::make_shared<platform::SimulatedPermissions>();
  // Declared before engine, so it exists when the constructor body hands it to the engine and, in
  // reverse order, is destroyed after it.
  engine::ServiceRegistry services;
  std::unique_ptr<engine::Engine> engine;
  std::shared_ptr<MethodChannelLorvoNativeTools> client;
};

TEST_F(NativeToolsClient, SendDataSendsTheBytesToInterfaceFourOfTheMicrophone) {
  auto audio = attachMicrophone(0);
  // Two interfaces share the microphone's ids; the report must reach interface 4 alone.
  auto buttons = attachMicrophone(4);
  const std::vector<std::int64_t> light = {2, 0, 0, 0, 0, 0, 0x30, 0, 0};
  EXPECT_TRUE(runTask(LorvoNativeTools::usbHid().sendData(light)));
  EXPECT_TRUE(audio->sentReports().empty());
  ASSERT_EQ(buttons->sentReports().size(), 1u);
  // The first byte doubles as the report id, 2 here, and it also stays at the front of the report.
  EXPECT_EQ(buttons->sentReports()[0].reportId, 2);
  EXPECT_EQ(buttons->sentReports()[0].report,
            (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0x30, 0, 0}));
}

TEST_F(NativeToolsClient, SendDataTakesEachValueModulo256) {
  auto microphone = attachMicrophone(4);
  // 258 arrives as 2 and -1 as 255, so out-of-range values wrap modulo 256 instead of failing.
  EXPECT_TRUE(runTask(LorvoNativeTools::usbHid().sendData({258, -1, 255})));
  ASSERT_EQ(microphone->sentReports().size(), 1u);
  EXPECT_EQ(microphone->sentReports()[0].report, (std::vector<std::uint8_t>{2, 255, 255}));
}

TEST_F(NativeToolsClient, SendDataWithoutTheMicrophoneIsFalse) {
  // With no matching device attached, the host answers false rather than an error.
  EXPECT_FALSE(runTask(LorvoNativeTools::usbHid().sendData({2, 0})));
}

TEST_F(NativeToolsClient, ListAndWatchDevices) {
  EXPECT_TRUE(runTask(LorvoNativeTools::usbHid().listDevices()).empty());
  system->attach(1, 2);
  EXPECT_EQ(runTask(LorvoNativeTools::usbHid().listDevices()),
            (UsbHidDeviceList{UsbHidDeviceInfo{1, 2}}));

  auto watch = LorvoNativeTools::usbHid().watchDevices();
  Collected<UsbHidDeviceList> lists(*watch);
  // The watch delivers two lists before the microphone attaches; the third one adds it, listed
  // after the earlier device.
  ASSERT_TRUE(testing_support::waitUntil([&] { return lists.values.size() == 2; }));
  auto microphone = attachMicrophone(4);
  ASSERT_TRUE(testing_support::waitUntil([&] { return lists.values.size() == 3; }));
  EXPECT_EQ(lists.values[2],
            (UsbHidDeviceList{UsbHidDeviceInfo{1, 2}, UsbHidDeviceInfo{2321, 3100}}));
}

TEST_F(NativeToolsClient, ReportsAndElementValuesOfOneDevice) {
  auto microphone = attachMicrophone(4);
  auto keyboard = system->attach(1133, 50475);
  auto reports = LorvoNativeTools::usbHid().listenReports(2321, 3100);
  auto values = LorvoNativeTools::usbHid().listen(1133, 50475);
  Collected<UsbHidReportEvent> gotReports(*reports);
  Collected<UsbHidKeyEvent> gotValues(*values);
  // Each stream opens its own device session; waiting until both are open means the events sent
  // next have a listener.
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return microphone->openSessions() == 1 && keyboard->openSessions() == 1; }));

  microphone->sendInputReport({128, 0, 0, 0, 0, 0, 0, 0, 1});
  platform::HidElementValue key;
  key.element.usagePage = 7;
  key.element.usage = 4;
  key.value = 1;
  key.timestamp = 42'000'000;
  // The host timestamp of 42'000'000 arrives as 42, a division by a million on the way to the
  // application.
  keyboard->sendElementValue(key);
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return gotReports.values.size() == 1 && gotValues.values.size() == 1; }));
  EXPECT_EQ(gotReports.values[0].data, (std::vector<std::uint8_t>{128, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(gotValues.values[0].usage, 4);
  EXPECT_EQ(gotValues.values[0].usagePage, 7);
  EXPECT_EQ(gotValues.values[0].timestamp, 42);

  // Dropping the stream cancels its listen: the host closes the device.
  reports.reset();
  ASSERT_TRUE(testing_support::waitUntil([&] { return microphone->openSessions() == 0; }));
  // The keyboard's session stays open, since a cancel closes only its own stream's device.
  EXPECT_EQ(keyboard->openSessions(), 1);
}

TEST_F(NativeToolsClient, PermissionsAskTheHost) {
  permissions->accessibility = true;
  permissions->microphone = false;
  // grantOnRequest makes the request switch the microphone to granted, which the next check then
  // sees.
  permissions->grantOnRequest = true;
  PermissionsService &service = LorvoNativeTools::permissions();
  EXPECT_TRUE(runTask(service.isAccessibilityTrusted()));
  // Input monitoring is left unset here and reads false.
  EXPECT_FALSE(runTask(service.isInputMonitoringEnabled()));
  EXPECT_FALSE(runTask(service.isMicrophonePermissionGranted()));
  EXPECT_TRUE(runTask(service.requestMicrophoneAccess()));
  EXPECT_TRUE(runTask(service.isMicrophonePermissionGranted()));
  // Only the missing grant has its reason.
  permissions->accessibilityReason = "unused";
  permissions->inputMonitoringReason = "Wayland";
  EXPECT_EQ(runTask(service.permissionReasons()), (PermissionReasons{"", "Wayland"}));
  runTask(service.openAccessibilitySettings());
  // Opening settings is observable only through the panes the simulation records.
  EXPECT_EQ(permissions->openedPanes,
            std::vector<platform::SettingsPane>{platform::SettingsPane::Accessibility});
}

// A host that answers every call with `answer` and hands out the sink of every listen.
class ScriptedHost : public engine::StreamHandler {
public:
  // Replies to every method on both method channels with the same fixed answer, so one value tests
  // how each client call handles it. It serves no plug-ins, only the channel names.
  ScriptedHost(engine::BinaryMessenger &host, Value answer)
      : hid_("lorvo_native_tools/usb_hid_method", host),
        permissions_("lorvo_native_tools/macos_permissions", host),
        reports_("lorvo_native_tools/usb_hid_report", host) {
    // answer is captured by value, so each handler owns its copy.
    auto reply = [answer](const engine::MethodCall &,
                          std::unique_ptr<engine::MethodResult> result) {
      result->success(answer);
    };
    hid_.setMethodCallHandler(reply);
    permissions_.setMethodCallHandler(reply);
  }
  // The stream handler is kept as a shared_ptr, so the host must itself be owned by one; the test
  // builds it with make_shared and passes it to itself.
  void serveReports(std::shared_ptr<ScriptedHost> self) { reports_.setStreamHandler(self); }

  std::optional<engine::ErrorReply> onListen(const Value &,
                                             std::shared_ptr<engine::EventSink> sink) override {
    // Keeps the sink of the latest listen; tests push success and error events through it by hand.
    this->sink = std::move(sink);
    return std::nullopt;
  }
  std::optional<engine::ErrorReply> onCancel(const Value &,
                                             const std::shared_ptr<engine::EventSink> &) override {
    // Cancel is accepted and does nothing.
    return std::nullopt;
  }

  // Null until the client's listen reaches the host.
  std::shared_ptr<engine::EventSink> sink;

private:
  engine::MethodChannel hid_;
  engine::MethodChannel permissions_;
  engine::EventChannel reports_;
};

// A null answer stands for a host that returns nothing; each call then falls back to false, an
// empty list or empty reasons instead of throwing.
TEST(NativeToolsClientDefaults, MissingAnswersAreFalseAndEmpty) {
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  // The scripted host sits on the host messenger and the client on the app messenger of the same
  // engine, with no plug-ins and no global install.
  ScriptedHost host(engine.hostMessenger(), Value());
  MethodChannelLorvoNativeTools client(engine.appMessenger());
  EXPECT_TRUE(runTask(client.listUsbHidDevices()).empty());
  EXPECT_FALSE(runTask(client.sendUsbHidData(2321, 3100, 4, {2})));
  EXPECT_FALSE(runTask(client.isMicrophonePermissionGranted()));
  EXPECT_FALSE(runTask(client.requestMicrophoneAccess()));
  EXPECT_FALSE(runTask(client.isAccessibilityTrusted()));
  EXPECT_FALSE(runTask(client.isInputMonitoringEnabled()));
  EXPECT_EQ(runTask(client.permissionReasons()), PermissionReasons{});
}

TEST(NativeToolsClientDefaults, AListThatDoesNotParseFailsTheCall) {
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  // vendorId given as text makes the only device fail to parse; the whole call throws rather than
  // dropping that element.
  ScriptedHost host(engine.hostMessenger(),
                    Value(ValueList{Value(ValueMap{{"vendorId", "2321"}, {"productId", 3100}})}));
  MethodChannelLorvoNativeTools client(engine.appMessenger());
  EXPECT_THROW(runTask(client.listUsbHidDevices()), ChannelDataError);
  // The same answer is no map of reasons either.
  EXPECT_THROW(runTask(client.permissionReasons()), ChannelDataError);
}

// A malformed event and a host error event each reach the uncaught error handler, and the stream
// still delivers the good event that follows.
TEST(NativeToolsClientDefaults, BadEventsGoToTheUncaughtErrorHandlerAndTheStreamGoesOn) {
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  auto host = std::make_shared<ScriptedHost>(engine.hostMessenger(), Value());
  host->serveReports(host);
  MethodChannelLorvoNativeTools client(engine.appMessenger());
  std::vector<std::string> uncaught;
  // Records each uncaught error as its context text and the described exception, so the checks
  // below can look for the channel name and both messages.
  runtime::ScopedUncaughtErrorHandler handler(
      [&](std::exception_ptr error, const std::string &what) {
        uncaught.push_back(what + ": " + runtime::describeError(error));
      });
  auto reports = client.listenUsbHidReports(2321, 3100);
  Collected<UsbHidReportEvent> got(*reports);
  // Events can be pushed only after onListen has stored the sink.
  ASSERT_TRUE(testing_support::waitUntil([&] { return host->sink != nullptr; }));
  host->sink->success(Value(ValueMap{{"data", "not a list"}}));
  host->sink->error("HID_DEVICE_SILENT", "/dev/hidraw0 stopped delivering reports");
  // Comes after both bad events, so its arrival shows the stream survived them.
  host->sink->success(Value(ValueMap{{"data", ValueList{1}}}));
  ASSERT_TRUE(testing_support::waitUntil([&] { return got.values.size() == 1; }));
  EXPECT_EQ(got.values[0].data, std::vector<std::uint8_t>{1});
  // Exactly two: the parse failure, which names the channel and the field, and the host's error
  // message.
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_NE(uncaught[0].find("lorvo_native_tools/usb_hid_report"), std::string::npos)
      << uncaught[0];
  EXPECT_NE(uncaught[0].find("\"data\" must be a list"), std::string::npos) << uncaught[0];
  EXPECT_NE(uncaught[1].find("/dev/hidraw0 stopped delivering reports"), std::string::npos)
      << uncaught[1];
  // The stream is dropped and events drained before the handler, collector and engine are
  // destroyed, so nothing is delivered into destroyed locals.
  reports.reset();
  testing_support::drainEvents();
}

} // namespace
} // namespace lorvo_native_tools

namespace lorvo_native_tools {
namespace {

// With no client installed (no engine runs for the application), every call fails when it is
// made, naming the plug-in (the fixture's tests show an installed one serving them).
TEST(InstalledNativeToolsPlatform, WithoutOneEveryCallFailsNamingThePlugin) {
  // No fixture runs here, so nothing is installed; task calls throw when run, and the stream calls
  // throw as soon as they are made.
  const std::function<void()> calls[] = {
      [] { runTask(LorvoNativeTools::permissions().isAccessibilityTrusted()); },
      [] { runTask(LorvoNativeTools::permissions().permissionReasons()); },
      [] { runTask(LorvoNativeTools::usbHid().listDevices()); },
      [] { LorvoNativeTools::usbHid().watchDevices(); },
      [] { LorvoNativeTools::usbHid().listen(2321, 3100); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    // Labels any failure with the index of the call that caused it.
    SCOPED_TRACE(i);
    try {
      calls[i]();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
      // The exact message is compared, so wording changes in it break this test.
      EXPECT_STREQ(error.what(), "lorvo_native_tools: no application messenger is installed");
    }
  }
}

} // namespace
} // namespace lorvo_native_tools
