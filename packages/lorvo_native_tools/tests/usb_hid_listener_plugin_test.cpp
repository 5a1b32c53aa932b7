/*
 * Drives the USB HID listener plugin through a real engine over a simulated HID platform, acting
 * as the application on the method channel and the three event channels. The fixture builds the
 * engine and channels; `listen` subscribes to a channel and records each event, error and end into
 * a `Listen` that stays alive until teardown, and `call` invokes a method and waits for its reply.
 * Tests attach and detach simulated devices, send reports or element values from them, and then
 * check what the application received and how many device sessions are open. Each listen and
 * cancel is followed by draining the event loop, so its effect has reached the plugin before
 * anything is checked.
 */
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "testing/logged_messages.h"

#include "engine/engine.h"
#include "platform/hid/simulated_hid_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace lorvo_native_tools {
namespace {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using platform::SimulatedHidPlatform;
using Bytes = std::vector<std::uint8_t>;

// The vendor/product pair most tests attach; the bad-argument cases spell the product as the text
// "3100" to check that only an integer is accepted.
constexpr std::int64_t kVendor = 2321;
constexpr std::int64_t kProduct = 3100;

// Listen or call arguments naming a device; a null leaves the key out.
Value device(Value vendorId, Value productId) {
  ValueMap map;
  // A null Value leaves the key out entirely, as in MissingProduct, while any other value is kept
  // as given, even a wrongly typed one such as "3100" or 2321.0.
  if (!vendorId.isNull()) {
    map.set("vendorId", vendorId);
  }
  if (!productId.isNull()) {
    map.set("productId", productId);
  }
  return Value(std::move(map));
}

// What one application-side listen received.
struct Listen {
  // Events in the order the stream delivered them.
  std::vector<Value> events;
  // Errors sent on the stream; the tests expect at most one before the stream ends.
  std::vector<engine::ErrorReply> errors;
  bool ended = false; // the host ended the stream
  // Resetting this cancels the listen; once events are drained, the plugin has seen the cancel, as
  // openSessions shows.
  std::unique_ptr<engine::EventSubscription> subscription;
};

// A real engine with the plug-in registered on simulated devices, and the application's ends of
// the four channels.
class UsbHidHarness : public ::testing::Test {
protected:
  // The HID platform must be in the services before the Engine is built from them; the plugin is
  // then registered, and only after that are the application ends of the channels attached to the
  // app messenger.
  UsbHidHarness() {
    services.install<platform::HidPlatform>(system);
    engine = std::make_unique<engine::Engine>(services);
    plugin_ = UsbHidListenerPlugin::registerWith(
        engine->registrarForPlugin("LorvoNativeToolsPlugin"), system);
    methods = std::make_unique<engine::MethodChannel>(UsbHidListenerPlugin::kMethodChannel,
                                                      engine->appMessenger());
    // Keyed by channel name so that listen() can find a channel with at(), which throws for a name
    // that was never opened.
    for (const char *name :
         {UsbHidListenerPlugin::kEventChannel, UsbHidListenerPlugin::kReportChannel,
          UsbHidListenerPlugin::kConnectionChannel}) {
      channels[name] = std::make_unique<engine::EventChannel>(name, engine->appMessenger());
    }
  }
  // Listens are cleared first, so their subscriptions cancel while the plugin and engine still
  // exist; the drain lets those cancels reach the plugin before the channels, plugin and engine
  // are torn down.
  ~UsbHidHarness() override {
    listens.clear();
    testing_support::drainEvents();
    channels.clear();
    methods.reset();
    plugin_.reset();
    engine.reset();
  }

  Listen &listen(const char *channel, Value arguments) {
    // Heap-allocated so that the reference returned, and the pointer the callbacks capture, stay
    // valid when `listens` grows.
    auto listen = std::make_unique<Listen>();
    Listen *target = listen.get();
    engine::EventCallbacks callbacks;
    callbacks.onEvent = [target](const Value &event) { target->events.push_back(event); };
    callbacks.onError = [target](const engine::ErrorReply &error) {
      target->errors.push_back(error);
    };
    callbacks.onDone = [target] { target->ended = true; };
    target->subscription = channels.at(channel)->listen(arguments, std::move(callbacks));
    listens.push_back(std::move(listen));
    // Drained so that the listen has reached the plugin, and any immediate error or event has
    // arrived, before the test goes on.
    testing_support::drainEvents();
    return *target;
  }

  engine::MethodReply call(const std::string &method, Value arguments) {
    std::optional<engine::MethodReply> reply;
    // The reply may arrive asynchronously, so the call waits on the event loop until the callback
    // has filled `reply`.
    methods->invokeMethod(method, arguments, [&](const engine::MethodReply &r) { reply = r; });
    EXPECT_TRUE(testing_support::waitUntil([&] { return reply.has_value(); }));
    // If the wait times out, the EXPECT fails and a default reply is returned, so the test fails
    // instead of reading an empty optional.
    return reply.value_or(engine::MethodReply{});
  }

  UsbHidListenerPlugin *plugin() { return plugin_.get(); }

  // Shared with the plugin, so a test can attach, detach and drive devices that the plugin is
  // reading.
  std::shared_ptr<SimulatedHidPlatform> system = std::make_shared<SimulatedHidPlatform>();
  engine::ServiceRegistry services;
  std::shared_ptr<UsbHidListenerPlugin> plugin_;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::MethodChannel> methods;
  std::map<std::string, std::unique_ptr<engine::EventChannel>> channels;
  std::vector<std::unique_ptr<Listen>> listens;
};

TEST_F(UsbHidHarness, ReportsArriveAsListsOfByteNumbers) {
  auto microphone = system->attach(kVendor, kProduct);
  Listen &reports = listen(UsbHidListenerPlugin::kReportChannel, device(kVendor, kProduct));
  // The bytes 128 and 0xFF must arrive as 128 and 255, not as negative numbers, and 0x40 as 64.
  microphone->sendInputReport({128, 0, 0, 0, 0, 0, 0, 0x40, 0xFF});
  ASSERT_TRUE(testing_support::waitUntil([&] { return reports.events.size() == 1; }));
  EXPECT_EQ(reports.events[0],
            Value(ValueMap{{"data", ValueList{128, 0, 0, 0, 0, 0, 0, 64, 255}}}));
  EXPECT_TRUE(reports.errors.empty());
}

TEST_F(UsbHidHarness, ElementValuesCarryUsageValueAndInformation) {
  auto keyboard = system->attach(1133, 50475);
  Listen &values = listen(UsbHidListenerPlugin::kEventChannel, device(1133, 50475));
  platform::HidElementValue value;
  value.element.usagePage = 7;
  value.element.usage = 4;
  value.element.kind = platform::HidElementKind::InputButton;
  value.element.logicalMaximum = 1;
  value.element.flags = 2;
  value.value = 1;
  // A timestamp of 5'000'000 is expected to come out as 5 in the event.
  value.timestamp = 5'000'000;
  // With kind InputButton and flags 2, the event is expected to read elementType "input",
  // isRelative false, isWrapping false and isLinear true.
  keyboard->sendElementValue(value);
  ASSERT_TRUE(testing_support::waitUntil([&] { return values.events.size() == 1; }));
  EXPECT_EQ(values.events[0], Value(ValueMap{{"usage", 4},
                                             {"usagePage", 7},
                                             {"value", 1},
                                             {"logicalMaximum", 1},
                                             {"elementType", "input"},
                                             {"isRelative", false},
                                             {"isWrapping", false},
                                             {"isLinear", true},
                                             {"timestamp", 5}}));
}

TEST_F(UsbHidHarness, TwoKeysRunSideBySide) {
  auto first = system->attach(1, 1);
  auto second = system->attach(2, 2);
  Listen &one = listen(UsbHidListenerPlugin::kReportChannel, device(1, 1));
  Listen &two = listen(UsbHidListenerPlugin::kReportChannel, device(2, 2));
  // Each report carries its own device's byte, so a report reaching the wrong listen would show up
  // in the comparisons below.
  first->sendInputReport({1});
  second->sendInputReport({2});
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return one.events.size() == 1 && two.events.size() == 1; }));
  EXPECT_EQ(one.events[0], Value(ValueMap{{"data", ValueList{1}}}));
  EXPECT_EQ(two.events[0], Value(ValueMap{{"data", ValueList{2}}}));
}

TEST_F(UsbHidHarness, ASecondListenOfAKeyReplacesTheFirstAndItsStaleCancelChangesNothing) {
  auto microphone = system->attach(kVendor, kProduct);
  Listen &old = listen(UsbHidListenerPlugin::kReportChannel, device(kVendor, kProduct));
  // The second listen names the same vendor/product key, so it takes the place of the first
  // instead of opening a second session.
  Listen &rebuilt = listen(UsbHidListenerPlugin::kReportChannel, device(kVendor, kProduct));
  EXPECT_EQ(microphone->openSessions(), 1);
  // The old core goes after the new one listened: its cancel names the same key.
  old.subscription.reset();
  testing_support::drainEvents();
  // The stale cancel names the same key as the live listen, yet the session stays open.
  EXPECT_EQ(microphone->openSessions(), 1);
  microphone->sendInputReport({7});
  ASSERT_TRUE(testing_support::waitUntil([&] { return rebuilt.events.size() == 1; }));
  EXPECT_TRUE(old.events.empty());

  rebuilt.subscription.reset();
  testing_support::drainEvents();
  EXPECT_EQ(microphone->openSessions(), 0);
  // One session is open at a time, yet the device was opened twice: once for each of the two
  // listens.
  EXPECT_EQ(microphone->opens(), 2);
}

TEST_F(UsbHidHarness, ACancelStopsExactlyItsService) {
  auto first = system->attach(1, 1);
  auto second = system->attach(2, 2);
  Listen &one = listen(UsbHidListenerPlugin::kEventChannel, device(1, 1));
  listen(UsbHidListenerPlugin::kEventChannel, device(2, 2));
  // Only device 1's listen is cancelled; device 2 must keep its session.
  one.subscription.reset();
  testing_support::drainEvents();
  EXPECT_EQ(first->openSessions(), 0);
  EXPECT_EQ(second->openSessions(), 1);
}

TEST_F(UsbHidHarness, CancelWithoutArgumentsStopsNothing) {
  auto microphone = system->attach(kVendor, kProduct);
  Listen &reports = listen(UsbHidListenerPlugin::kReportChannel, device(kVendor, kProduct));
  ASSERT_EQ(microphone->openSessions(), 1);
  // A cancel that names no device, whatever sink it carries, is ignored.
  plugin()->reports().onCancel(Value(), nullptr);
  // "2321" is kVendor written as text, so this differs from the live listen's key only in its
  // type.
  plugin()->reports().onCancel(device("2321", kProduct), nullptr);
  EXPECT_EQ(microphone->openSessions(), 1);
  EXPECT_EQ(plugin()->reports().listenerCount(), 1u);
  reports.subscription.reset();
}

TEST_F(UsbHidHarness, AnUnreadableDeviceSendsNoErrorAndIsToldInOneLogLine) {
  testing_support::LoggedMessages log;
  auto microphone = system->attach(kVendor, kProduct);
  microphone->refuseOpens(platform::HidStatus::failure(
      platform::HidStep::Open, -13,
      "Cannot open /dev/hidraw0: Permission denied. Reading this HID device needs a udev rule"));
  // Every open of this device is refused with the permission failure above.
  Listen &old = listen(UsbHidListenerPlugin::kReportChannel, device(kVendor, kProduct));
  // A rebuilt core (a sign-in) listens anew, then drops its old listen.
  Listen &rebuilt = listen(UsbHidListenerPlugin::kReportChannel, device(kVendor, kProduct));
  old.subscription.reset();
  testing_support::drainEvents();
  // Two listens met the same refusal, yet exactly one log line names the device node.
  const std::vector<std::string> lines = log.with("/dev/hidraw0");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("udev rule"), std::string::npos) << lines[0];
  EXPECT_TRUE(old.errors.empty());
  EXPECT_TRUE(rebuilt.errors.empty());
  EXPECT_FALSE(rebuilt.ended);
  // The listen stays, so that the device is read once it can be.
  EXPECT_EQ(plugin()->reports().listenerCount(), 1u);
}

class SilentListens : public UsbHidHarness, public ::testing::WithParamInterface<const char *> {};

TEST_P(SilentListens, EndWithAnErrorThatNamesTheNode) {
  const char *channel = GetParam();
  // Picks the handler behind the channel under test, `reports` for the report channel and `keys`
  // for the element-value channel, so that the listener count below is read from the right one.
  HidDeviceStreamHandler &handler = channel == std::string(UsbHidListenerPlugin::kReportChannel)
                                        ? static_cast<HidDeviceStreamHandler &>(plugin()->reports())
                                        : plugin()->keys();
  auto microphone = system->attach(kVendor, kProduct);
  auto other = system->attach(1, 1);
  Listen &silent = listen(channel, device(kVendor, kProduct));
  Listen &beside = listen(channel, device(1, 1));
  ASSERT_EQ(microphone->openSessions(), 1);
  // The silence reason is expected back, word for word, as the message of the stream's error.
  microphone->fallSilent("/dev/hidraw0 stopped delivering reports (end of file)");
  ASSERT_TRUE(testing_support::waitUntil([&] { return silent.ended; }));
  ASSERT_EQ(silent.errors.size(), 1u);
  EXPECT_EQ(silent.errors[0].code, "HID_DEVICE_SILENT");
  EXPECT_EQ(silent.errors[0].message, "/dev/hidraw0 stopped delivering reports (end of file)");
  testing_support::drainEvents();
  EXPECT_EQ(microphone->openSessions(), 0);
  EXPECT_EQ(other->openSessions(), 1);
  // Only the listen on the other device remains: the silent device's listener is removed, not just
  // ended.
  EXPECT_EQ(handler.listenerCount(), 1u);
  EXPECT_FALSE(beside.ended);

  // The application drops its ended listen; a new listen reads the device again.
  silent.subscription.reset();
  // After the ended listen is dropped, a fresh listen of the same device opens it again.
  Listen &again = listen(channel, device(kVendor, kProduct));
  testing_support::drainEvents();
  EXPECT_EQ(microphone->openSessions(), 1);
  EXPECT_TRUE(again.errors.empty());
}

// Names each case by whether its channel name contains "report".
INSTANTIATE_TEST_SUITE_P(Plugin, SilentListens,
                         ::testing::Values(UsbHidListenerPlugin::kEventChannel,
                                           UsbHidListenerPlugin::kReportChannel),
                         [](const auto &info) {
                           return std::string(info.param).find("report") != std::string::npos
                                      ? "Reports"
                                      : "ElementValues";
                         });

struct BadListenCase {
  const char *name;
  Value arguments;
};

class BadListens : public UsbHidHarness, public ::testing::WithParamInterface<BadListenCase> {};

// Each bad argument set is tried on both device channels within one test; every refusal carries
// the same code and message and no details.
TEST_P(BadListens, AreRefusedOnBothDeviceChannels) {
  for (const char *channel :
       {UsbHidListenerPlugin::kEventChannel, UsbHidListenerPlugin::kReportChannel}) {
    Listen &refused = listen(channel, GetParam().arguments);
    ASSERT_TRUE(testing_support::waitUntil([&] { return refused.errors.size() == 1; })) << channel;
    EXPECT_EQ(refused.errors[0].code, "BAD_ARGS");
    EXPECT_EQ(refused.errors[0].message, "Missing vendorId/productId");
    EXPECT_TRUE(refused.errors[0].details.isNull());
  }
  // No refused listen may leave a listener behind on either handler.
  EXPECT_EQ(plugin()->keys().listenerCount(), 0u);
  EXPECT_EQ(plugin()->reports().listenerCount(), 0u);
}

// VendorAsDouble checks that 2321.0 is refused even though it equals kVendor; NumberKey checks
// that one integer key in the map gets the whole map refused, even with both ids present.
INSTANTIATE_TEST_SUITE_P(
    Plugin, BadListens,
    ::testing::Values(BadListenCase{"NoArguments", Value()},
                      BadListenCase{"MissingProduct", device(kVendor, Value())},
                      BadListenCase{"ProductAsText", device(kVendor, "3100")},
                      BadListenCase{"VendorAsDouble", device(2321.0, kProduct)},
                      BadListenCase{"NotAMap", Value(ValueList{kVendor, kProduct})},
                      BadListenCase{
                          "NumberKey",
                          Value(ValueMap{{"vendorId", kVendor}, {"productId", kProduct}, {1, 2}})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UsbHidHarness, ConnectionSendsTheListAtOnceThenForEachMatchAndChange) {
  auto keyboard = system->attach(1, 2);
  Listen &connection = listen(UsbHidListenerPlugin::kConnectionChannel, Value());
  const Value oneDevice(ValueList{Value(ValueMap{{"vendorId", 1}, {"productId", 2}})});
  // At once, and again when the monitor matches the device already attached.
  ASSERT_TRUE(testing_support::waitUntil([&] { return connection.events.size() == 2; }));
  EXPECT_EQ(connection.events[0], oneDevice);
  EXPECT_EQ(connection.events[1], oneDevice);

  auto microphone = system->attach(kVendor, kProduct);
  ASSERT_TRUE(testing_support::waitUntil([&] { return connection.events.size() == 3; }));
  // Each event carries the full current list of devices, not just the change: after the second
  // attach it holds both devices.
  EXPECT_EQ(connection.events[2].asList().size(), 2u);
  system->detach(keyboard);
  ASSERT_TRUE(testing_support::waitUntil([&] { return connection.events.size() == 4; }));
  // After the keyboard is detached, only the microphone is left.
  EXPECT_EQ(connection.events[3],
            Value(ValueList{Value(ValueMap{{"vendorId", kVendor}, {"productId", kProduct}})}));
}

TEST_F(UsbHidHarness, ConnectionCancelOfAReplacedListenKeepsMonitoring) {
  Listen &old = listen(UsbHidListenerPlugin::kConnectionChannel, Value());
  Listen &rebuilt = listen(UsbHidListenerPlugin::kConnectionChannel, Value());
  // The old listen's cancel comes after the rebuilt listen and must not stop the monitor that the
  // rebuilt listen relies on.
  old.subscription.reset();
  testing_support::drainEvents();
  EXPECT_TRUE(plugin()->connections().isMonitoring());
  system->attach(kVendor, kProduct);
  // The rebuilt listen still gets the list that follows the attach.
  ASSERT_TRUE(testing_support::waitUntil([&] { return rebuilt.events.size() == 2; }));
  rebuilt.subscription.reset();
  testing_support::drainEvents();
  // Monitoring stops only when the last live listen is cancelled.
  EXPECT_FALSE(plugin()->connections().isMonitoring());
}

TEST_F(UsbHidHarness, ListDevicesIgnoresItsArguments) {
  EXPECT_EQ(call("listDevices", Value()).value, Value(ValueList{}));
  system->attach(kVendor, kProduct, "Microphone");
  // An argument of the wrong type, a string, is ignored instead of refused.
  const engine::MethodReply reply = call("listDevices", Value("anything"));
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value,
            Value(ValueList{Value(ValueMap{
                {"vendorId", kVendor}, {"productId", kProduct}, {"product", "Microphone"}})}));
}

TEST_F(UsbHidHarness, IsDeviceConnectedChecksItsArguments) {
  system->attach(kVendor, kProduct);
  EXPECT_EQ(call("isDeviceConnected", device(kVendor, kProduct)).value, Value(true));
  EXPECT_EQ(call("isDeviceConnected", device(kVendor, 1)).value, Value(false));
  // A product id given as text is refused, not answered with false.
  const engine::MethodReply refused = call("isDeviceConnected", device(kVendor, "3100"));
  ASSERT_EQ(refused.kind, engine::MethodReply::Kind::Error);
  EXPECT_EQ(refused.error.code, "BAD_ARGS");
  EXPECT_EQ(refused.error.message, "Missing vendorId/productId");
  EXPECT_TRUE(refused.error.details.isNull());
}

struct BadSendCase {
  const char *name;
  Value arguments;
};

class BadSends : public UsbHidHarness, public ::testing::WithParamInterface<BadSendCase> {};

TEST_P(BadSends, AreRefusedAndSendNothing) {
  auto microphone = system->attach(kVendor, kProduct);
  const engine::MethodReply reply = call("sendData", GetParam().arguments);
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Error);
  EXPECT_EQ(reply.error.code, "BAD_ARGS");
  EXPECT_EQ(reply.error.message, "Missing vendorId/productId/data");
  EXPECT_TRUE(reply.error.details.isNull());
  // A refused send must reach no device.
  EXPECT_TRUE(microphone->sentReports().empty());
}

// DataAsListOfIntegers is refused because data must be a byte list, although listen events deliver
// bytes as lists of integers.
INSTANTIATE_TEST_SUITE_P(
    Plugin, BadSends,
    ::testing::Values(
        BadSendCase{"NoData", device(kVendor, kProduct)},
        BadSendCase{"DataAsListOfIntegers", Value(ValueMap{{"vendorId", kVendor},
                                                           {"productId", kProduct},
                                                           {"data", ValueList{2, 0, 0}}})},
        BadSendCase{"NoVendor", Value(ValueMap{{"productId", kProduct}, {"data", Bytes{2}}})},
        BadSendCase{
            "ProductAsText",
            Value(ValueMap{{"vendorId", kVendor}, {"productId", "3100"}, {"data", Bytes{2}}})},
        BadSendCase{"NoArguments", Value()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UsbHidHarness, SendDataWithATextInterfaceSendsToTheFirstDevice) {
  auto microphone = system->attach(kVendor, kProduct);
  std::ostringstream output;
  // Standard output is redirected into `output` to capture what the plugin prints about the
  // interface number.
  std::streambuf *previous = std::cout.rdbuf(output.rdbuf());
  const engine::MethodReply reply =
      call("sendData", Value(ValueMap{{"vendorId", kVendor},
                                      {"productId", kProduct},
                                      {"interfaceNumber", "4"},
                                      {"data", Bytes{2, 0, 0, 0, 0, 0, 0x30, 0, 0}}}));
  // cout is restored before any assertion, so that it no longer points into `output` when `output`
  // goes out of scope.
  std::cout.rdbuf(previous);
  EXPECT_EQ(reply.value, Value(true));
  // The text "4" is not taken as an interface number: the plugin prints nil, and the report still
  // goes to the first device matching the ids.
  EXPECT_NE(output.str().find("InterfaceNumber: nil \n"), std::string::npos) << output.str();
  ASSERT_EQ(microphone->sentReports().size(), 1u);
  EXPECT_EQ(microphone->sentReports()[0].report, (Bytes{2, 0, 0, 0, 0, 0, 0x30, 0, 0}));
}

TEST(UsbHidRegistration, TakesTheHidSystemOfTheServices) {
  engine::ServiceRegistry services;
  engine::Engine withoutSystem(services);
  // Registering without a system argument takes the HID platform from the services; an empty
  // registry makes this throw.
  EXPECT_THROW(UsbHidListenerPlugin::registerWith(
                   withoutSystem.registrarForPlugin("LorvoNativeToolsPlugin")),
               std::logic_error);

  auto system = std::make_shared<SimulatedHidPlatform>();
  system->attach(kVendor, kProduct);
  services.install<platform::HidPlatform>(system);
  engine::Engine engine(services);
  // With a platform installed, the one-argument registration finds it, and listDevices sees the
  // device attached before.
  UsbHidListenerPlugin::registerWith(engine.registrarForPlugin("LorvoNativeToolsPlugin"));
  engine::MethodChannel methods(UsbHidListenerPlugin::kMethodChannel, engine.appMessenger());
  std::optional<engine::MethodReply> reply;
  methods.invokeMethod("listDevices", Value(), [&](const engine::MethodReply &r) { reply = r; });
  ASSERT_TRUE(testing_support::waitUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->value.asList().size(), 1u);
}

TEST_F(UsbHidHarness, UnknownMethodIsNotImplemented) {
  // A method name the plugin does not handle is answered with NotImplemented, not with an error.
  EXPECT_EQ(call("requestDevice", Value()).kind, engine::MethodReply::Kind::NotImplemented);
}

} // namespace
} // namespace lorvo_native_tools
