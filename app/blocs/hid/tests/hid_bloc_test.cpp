// The HID component against the host's HID plug-in on simulated devices, through the real
// channels: attach, listen, reports, detach, re-attach, and the button rules.
#include "blocs/hid/hid_bloc.h"

#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "engine/engine.h"
#include "engine/service_registry.h"
#include "platform/hid/simulated_hid_platform.h"
#include "runtime/tasks.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace lorvo_app {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace key = platform::hid_property;

const Bytes kRecordDown = {128, 0, 0, 0, 0, 0, 0, 0, 0x01};
const Bytes kRecordUp = {128, 0, 0, 0, 0, 0, 0, 0, 0x00};
const Bytes kBlinkFast = {2, 0, 0, 0, 0, 0, 0x30, 0, 0};
const Bytes kLightOff = {2, 0, 0, 0, 0, 0, 0x00, 0, 0};

// The dictation component as the HID component sees it: it records what it is asked.
class FakeDictation : public DictationControl {
public:
  bool isRecording() const override { return recording; }
  QCoro::Task<> startRecording() override {
    calls.push_back("start");
    recording = true;
    co_return;
  }
  QCoro::Task<> stopRecording(bool isKeyUpEvent) override {
    calls.push_back(isKeyUpEvent ? "stop(keyUp)" : "stop");
    recording = false;
    co_return;
  }
  bool recording = false;
  std::vector<std::string> calls;
};

class HidBlocTest : public ::testing::Test {
protected:
  HidBlocTest() {
    engine = std::make_unique<engine::Engine>(services);
    lorvo_native_tools::UsbHidListenerPlugin::registerWith(
        engine->registrarForPlugin("LorvoNativeToolsPlugin"), system);
    engine::ServiceRegistry::global().install<lorvo_native_tools::LorvoNativeToolsPlatform>(
        std::make_shared<lorvo_native_tools::MethodChannelLorvoNativeTools>(
            engine->appMessenger()));
  }
  ~HidBlocTest() override {
    bloc.reset();
    testing_support::drainEvents();
    engine::ServiceRegistry::global().remove<lorvo_native_tools::LorvoNativeToolsPlatform>();
    engine.reset();
  }

  std::shared_ptr<platform::SimulatedHidDevice> attachMicrophone() {
    return system->attach(platform::HidProperties{{key::kVendorId, std::int64_t{2321}},
                                                  {key::kProductId, std::int64_t{3100}},
                                                  {key::kInterfaceNumber, std::int64_t{4}}});
  }

  void makeBloc() {
    bloc = std::make_unique<HidBloc>(dictation);
    connectionEvents = {};
    bloc->connectionEvent.listenChanges(lifetime, [this](const auto &event) {
      if (event) {
        connectionEvents.push_back(event->toString());
      }
    });
  }

  // Waits until the component listens to the device's reports or values.
  void waitForListen(const std::shared_ptr<platform::SimulatedHidDevice> &device) {
    ASSERT_TRUE(testing_support::waitUntil([&] { return device->openSessions() == 1; }));
  }

  std::shared_ptr<platform::SimulatedHidPlatform> system =
      std::make_shared<platform::SimulatedHidPlatform>();
  engine::ServiceRegistry services;
  std::unique_ptr<engine::Engine> engine;
  std::shared_ptr<FakeDictation> dictation = std::make_shared<FakeDictation>();
  std::unique_ptr<HidBloc> bloc;
  runtime::Lifetime lifetime;
  std::vector<std::string> connectionEvents;
};

TEST_F(HidBlocTest, HoldingRecordBlinksAndRecordsReleasingTurnsOffAndStops) {
  auto microphone = attachMicrophone();
  makeBloc();
  waitForListen(microphone);

  microphone->sendInputReport(kRecordDown);
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 1; }));
  EXPECT_EQ(dictation->calls, std::vector<std::string>{"start"});
  ASSERT_TRUE(testing_support::waitUntil([&] { return microphone->sentReports().size() == 1; }));
  EXPECT_EQ(microphone->sentReports()[0].report, kBlinkFast);

  microphone->sendInputReport(kRecordUp);
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 2; }));
  EXPECT_EQ(dictation->calls[1], "stop(keyUp)");
  ASSERT_TRUE(testing_support::waitUntil([&] { return microphone->sentReports().size() == 2; }));
  EXPECT_EQ(microphone->sentReports()[1].report, kLightOff);
}

TEST_F(HidBlocTest, RecordPressDuringAnotherRecordingOnlyBlinks) {
  auto microphone = attachMicrophone();
  dictation->recording = true; // a hotkey recording runs
  makeBloc();
  waitForListen(microphone);
  microphone->sendInputReport(kRecordDown);
  ASSERT_TRUE(testing_support::waitUntil([&] { return microphone->sentReports().size() == 1; }));
  EXPECT_EQ(microphone->sentReports()[0].report, kBlinkFast);
  testing_support::drainEvents();
  EXPECT_TRUE(dictation->calls.empty());
}

// While the hotkey setup is open the button is only shown, never a dictation: its state and
// the light follow the device, so the microphone can still be tried.
TEST_F(HidBlocTest, WhilePausedTheRecordButtonIsPublishedAndLitButStartsAndStopsNothing) {
  auto microphone = attachMicrophone();
  makeBloc();
  waitForListen(microphone);
  std::optional<zorpa_utils::Pause::Hold> setup = bloc->dictationPause.hold();
  microphone->sendInputReport(kRecordDown);
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return bloc->pressedButtons.value() == SpeechMikeButtons{SpeechMikeButton::record}; }));
  // The buttons' listeners run on a later turn than the value changes: the light shows that the
  // press was taken, and judged, while the pause held.
  ASSERT_TRUE(testing_support::waitUntil([&] { return microphone->sentReports().size() == 1; }));
  // Released after the pause ends: the release belongs to the ignored press.
  setup.reset();
  microphone->sendInputReport(kRecordUp);
  ASSERT_TRUE(testing_support::waitUntil([&] { return microphone->sentReports().size() == 2; }));
  EXPECT_EQ(microphone->sentReports()[0].report, kBlinkFast);
  EXPECT_EQ(microphone->sentReports()[1].report, kLightOff);
  testing_support::drainEvents();
  EXPECT_TRUE(dictation->calls.empty());

  microphone->sendInputReport(kRecordDown);
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 1; }));
  EXPECT_EQ(dictation->calls, std::vector<std::string>{"start"}) << "the pause is over";
}

TEST_F(HidBlocTest, RepeatedAndOtherButtonsChangeNothing) {
  auto microphone = attachMicrophone();
  makeBloc();
  waitForListen(microphone);
  microphone->sendInputReport(kRecordDown);
  microphone->sendInputReport(kRecordDown);                      // the same set again
  microphone->sendInputReport({128, 0, 0, 0, 0, 0, 0, 0, 0x03}); // stop joins
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return bloc->pressedButtons.value() ==
           SpeechMikeButtons{SpeechMikeButton::record, SpeechMikeButton::stop};
  }));
  testing_support::drainEvents();
  EXPECT_EQ(dictation->calls, std::vector<std::string>{"start"});
  EXPECT_EQ(microphone->sentReports().size(), 1u);
}

TEST_F(HidBlocTest, InvalidReportsPublishNothingAndAreLogged) {
  auto microphone = attachMicrophone();
  makeBloc();
  waitForListen(microphone);
  int publications = 0;
  bloc->pressedButtons.listenChanges(lifetime, [&](const SpeechMikeButtons &) { ++publications; });
  std::ostringstream output;
  std::streambuf *previous = std::cout.rdbuf(output.rdbuf());
  microphone->sendInputReport({0, 128, 0, 0, 0, 0, 0, 0, 1}); // 9 bytes: invalid
  microphone->sendInputReport(kRecordUp);
  ASSERT_TRUE(testing_support::waitUntil([&] { return publications == 1; }));
  std::cout.rdbuf(previous);
  EXPECT_EQ(output.str(),
            "Received HID report from 2321:3100 - Data: [0, 128, 0, 0, 0, 0, 0, 0, 1]\n"
            "Received HID report from 2321:3100 - Data: [128, 0, 0, 0, 0, 0, 0, 0, 0]\n");
  EXPECT_TRUE(dictation->calls.empty());
}

TEST_F(HidBlocTest, DevicesAttachDetachAndComeBack) {
  makeBloc();
  // The first device list has arrived: from here on the watch reports every change.
  testing_support::drainEvents();
  auto microphone = attachMicrophone();
  waitForListen(microphone);
  ASSERT_TRUE(testing_support::waitUntil([&] { return bloc->connectionMap.value().size() == 1; }));
  EXPECT_EQ(bloc->connectionMap.value(), (std::map<std::string, bool>{{"2321:3100", true}}));
  EXPECT_EQ(bloc->devices.value(), (lorvo_native_tools::UsbHidDeviceList{{2321, 3100}}));

  system->detach(microphone);
  ASSERT_TRUE(testing_support::waitUntil([&] { return bloc->listenedKeys().empty(); }));
  EXPECT_TRUE(bloc->connectionMap.value().empty());
  EXPECT_TRUE(bloc->devices.value().empty());

  auto again = attachMicrophone();
  waitForListen(again);
  again->sendInputReport(kRecordDown);
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 1; }));
  ASSERT_TRUE(testing_support::waitUntil([&] { return connectionEvents.size() == 3; }));
  EXPECT_EQ(connectionEvents,
            (std::vector<std::string>{
                "HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)",
                "HidDeviceConnectionStatus(device: 2321:3100, isConnected: false)",
                "HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)"}));
}

TEST_F(HidBlocTest, AnUnsupportedDeviceGivesElementValuesOnly) {
  auto microphone = attachMicrophone();
  makeBloc();
  waitForListen(microphone);
  auto keyboard = system->attach(1133, 50475, "Keyboard");
  waitForListen(keyboard);
  EXPECT_EQ(bloc->listenedKeys(), (std::vector<std::string>{"1133:50475", "2321:3100"}));

  // Its reports are not read; its element values are published.
  keyboard->sendInputReport(kRecordDown);
  platform::HidElementValue value;
  value.element.usagePage = 7;
  value.element.usage = 4;
  value.value = 1;
  keyboard->sendElementValue(value);
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return bloc->lastElementEvent.value().has_value(); }));
  EXPECT_EQ(bloc->lastElementEvent.value()->usage, 4);
  EXPECT_EQ(bloc->lastElementEvent.value()->usagePage, 7);
  testing_support::drainEvents();
  EXPECT_TRUE(bloc->pressedButtons.value().empty());
  EXPECT_TRUE(dictation->calls.empty());

  system->detach(keyboard);
  ASSERT_TRUE(testing_support::waitUntil([&] { return keyboard->openSessions() == 0; }));
  ASSERT_TRUE(testing_support::waitUntil([&] { return bloc->listenedKeys().size() == 1; }));
  // The connection events reach their listeners on a later turn than the listen ends.
  const std::string detached = "HidDeviceConnectionStatus(device: 1133:50475, isConnected: false)";
  EXPECT_TRUE(testing_support::waitUntil([&] { return connectionEvents.back() == detached; }))
      << connectionEvents.back();
  EXPECT_EQ(microphone->openSessions(), 1);
}

TEST_F(HidBlocTest, DroppingTheComponentEndsItsListens) {
  auto microphone = attachMicrophone();
  auto keyboard = system->attach(1, 2);
  makeBloc();
  waitForListen(microphone);
  waitForListen(keyboard);
  bloc.reset();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return microphone->openSessions() == 0 && keyboard->openSessions() == 0; }));
  microphone->sendInputReport(kRecordDown);
  testing_support::drainEvents();
  EXPECT_TRUE(dictation->calls.empty());
}

// The channel client with a first device list that fails.
class FailingListClient : public lorvo_native_tools::MethodChannelLorvoNativeTools {
public:
  using MethodChannelLorvoNativeTools::MethodChannelLorvoNativeTools;
  QCoro::Task<lorvo_native_tools::UsbHidDeviceList> listUsbHidDevices() override {
    throw std::runtime_error("no list today");
    co_return {};
  }
};

TEST_F(HidBlocTest, AFailedFirstListIsIgnoredAndTheWatchFillsTheLists) {
  engine::ServiceRegistry::global().install<lorvo_native_tools::LorvoNativeToolsPlatform>(
      std::make_shared<FailingListClient>(engine->appMessenger()));
  std::vector<std::string> uncaught;
  runtime::ScopedUncaughtErrorHandler handler(
      [&](std::exception_ptr, const std::string &what) { uncaught.push_back(what); });
  auto microphone = attachMicrophone();
  makeBloc();
  waitForListen(microphone);
  EXPECT_EQ(bloc->devices.value(), (lorvo_native_tools::UsbHidDeviceList{{2321, 3100}}));
  microphone->sendInputReport(kRecordDown);
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 1; }));
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(HidBlocTest, DroppedBeforeTheFirstListArrives) {
  attachMicrophone();
  makeBloc();
  bloc.reset(); // the list request is still on its way
  testing_support::drainEvents();
  EXPECT_TRUE(dictation->calls.empty());
}

} // namespace
} // namespace lorvo_app
