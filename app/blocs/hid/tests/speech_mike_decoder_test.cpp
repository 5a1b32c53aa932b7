/*
 * Checks how the dictation microphone's reports are decoded and how its light commands are built,
 * along with the supported-device table and the connection-status text. Each decoding case goes
 * both to the static decoder and to the decoder that the factory creates for the device type, so
 * the two paths must agree on validity and buttons. The light-sending test installs a recording
 * platform as a scoped service and runs the send coroutines to completion. Only after that does it
 * inspect what reached the platform.
 */
#include "blocs/hid/hid_device_connection_status.h"
#include "blocs/hid/speech_mike_decoder.h"
#include "blocs/hid/supported_hid_device.h"

#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "engine/scoped_service.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

namespace lorvo_app {
namespace {

using Bytes = std::vector<std::uint8_t>;
using B = SpeechMikeButton;

// A report of the first layout: 9 bytes starting with 128, buttons in bytes 7 and 8.
Bytes fullReport(std::uint8_t byte7, std::uint8_t byte8) {
  // Bytes 1 to 6 stay zero, so each case isolates the two button bytes. The leading 128 is the
  // marker that picks this layout. Nine bytes is the shortest length the cases accept for it, as
  // FullLayoutEightBytes shows.
  return {128, 0, 0, 0, 0, 0, 0, byte7, byte8};
}

// A report of the second layout: 10 bytes whose second byte is 128, record in byte 9.
Bytes recordOnlyReport(std::uint8_t byte9) {
  // Byte 0 is zero and the marker sits in byte 1, so the first layout's marker check fails and
  // this layout is read instead. It needs at least ten bytes, as RecordOnlyLayoutNineBytes shows.
  return {0, 128, 0, 0, 0, 0, 0, 0, 0, byte9};
}

// One row per report. The name becomes the test's suffix, `valid` is the expected isValid result,
// and `buttons` is the decoded set, which is empty for every invalid report.
struct DecodeCase {
  const char *name;
  Bytes report;
  bool valid;
  SpeechMikeButtons buttons;
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, ReadsTheButtonsOfBothLayouts) {
  EXPECT_EQ(SpeechMikeDecoder::isValid(GetParam().report), GetParam().valid);
  EXPECT_EQ(SpeechMikeDecoder::decode(GetParam().report), GetParam().buttons);
  // The decoder made for the device's type reads the same.
  auto decoder = HidDeviceDecoderFactory::create(HidDeviceType::speechMike);
  // ASSERT ends the test before the dereferences below if the factory gives no decoder for this
  // type.
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->isValidReport(GetParam().report), GetParam().valid);
  EXPECT_EQ(decoder->decodeButtons(GetParam().report), GetParam().buttons);
}

// The last argument names each instantiation after its case, so case names must stay unique and be
// valid test-name identifiers.
INSTANTIATE_TEST_SUITE_P(
    SpeechMike, Decoding,
    ::testing::Values(
        // Byte 8, bit by bit.
        DecodeCase{"Record", fullReport(0, 0x01), true, {B::record}},
        DecodeCase{"Stop", fullReport(0, 0x02), true, {B::stop}},
        DecodeCase{"Play", fullReport(0, 0x04), true, {B::play}},
        DecodeCase{"Forward", fullReport(0, 0x08), true, {B::forward}},
        DecodeCase{"Rewind", fullReport(0, 0x10), true, {B::rewind}},
        DecodeCase{"EolPrio", fullReport(0, 0x20), true, {B::eolPrio}},
        DecodeCase{"InsOvr", fullReport(0, 0x40), true, {B::insOvr}},
        DecodeCase{"Instr", fullReport(0, 0x80), true, {B::instr}},
        // Byte 7, bit by bit.
        DecodeCase{"ScanEnd", fullReport(0x01, 0), true, {B::scanEnd}},
        DecodeCase{"F1", fullReport(0x02, 0), true, {B::f1}},
        DecodeCase{"F2", fullReport(0x04, 0), true, {B::f2}},
        DecodeCase{"F3", fullReport(0x08, 0), true, {B::f3}},
        DecodeCase{"F4", fullReport(0x10, 0), true, {B::f4}},
        DecodeCase{"Command", fullReport(0x20, 0), true, {B::command}},
        DecodeCase{"Bit6IsNoButton", fullReport(0x40, 0), true, {}},
        DecodeCase{"ScanSuccess", fullReport(0x80, 0), true, {B::scanSuccess}},
        DecodeCase{"RecordAndStop", fullReport(0, 0x03), true, {B::record, B::stop}},
        DecodeCase{"Everything",
                   fullReport(0xFF, 0xFF),
                   true,
                   {B::record, B::stop, B::play, B::forward, B::rewind, B::eolPrio, B::insOvr,
                    B::instr, B::scanEnd, B::f1, B::f2, B::f3, B::f4, B::command, B::scanSuccess}},
        DecodeCase{"NothingPressed", fullReport(0, 0), true, {}},
        // The first layout wins when both markers are there; byte 9 is then not read.
        DecodeCase{"LongFullReport", {128, 128, 0, 0, 0, 0, 0, 0, 0x02, 0x01}, true, {B::stop}},
        // The second layout carries the record button only.
        DecodeCase{"RecordOnlyLayout", recordOnlyReport(0x01), true, {B::record}},
        DecodeCase{"RecordOnlyLayoutOtherBits", recordOnlyReport(0xFE), true, {}},
        DecodeCase{
            "RecordOnlyLongerReport", {0, 128, 0, 0, 0, 0, 0, 0, 0, 1, 9, 9}, true, {B::record}},
        // Invalid lengths and markers.
        DecodeCase{"RecordOnlyLayoutNineBytes", {0, 128, 0, 0, 0, 0, 0, 0, 1}, false, {}},
        DecodeCase{"FullLayoutEightBytes", {128, 0, 0, 0, 0, 0, 0, 0xFF}, false, {}},
        DecodeCase{"NoMarker", {1, 2, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}, false, {}},
        DecodeCase{"Empty", {}, false, {}}, DecodeCase{"OneByte", {128}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected byte 6 for each mode. The mode sits in the upper nibble, so blinkFast gives 3 << 4
// = 0x30 and off gives 0.
struct LightCase {
  LedMode mode;
  std::uint8_t byte6;
};

class Lights : public ::testing::TestWithParam<LightCase> {};

TEST_P(Lights, CarryTheModeInTheUpperHalfOfByteSix) {
  // The whole nine-byte command is compared, so any change to byte 0 or to the zero bytes fails
  // every mode, not only byte 6.
  const SpeechMikeDecoder::LightCommand expected = {2, 0, 0, 0, 0, 0, GetParam().byte6, 0, 0};
  EXPECT_EQ(SpeechMikeDecoder::ledCommand(GetParam().mode), expected);
}

INSTANTIATE_TEST_SUITE_P(SpeechMike, Lights,
                         ::testing::Values(LightCase{LedMode::off, 0x00},
                                           LightCase{LedMode::on, 0x10},
                                           LightCase{LedMode::blinkSlow, 0x20},
                                           LightCase{LedMode::blinkFast, 0x30}));

// Records the HID sends; nothing else is used here.
class RecordingPlatform : public lorvo_native_tools::LorvoNativeToolsPlatform {
public:
  // One captured call, with the payload held as int64 values, as the platform interface takes it.
  struct Send {
    std::int64_t vendorId, productId, interfaceNumber;
    std::vector<std::int64_t> data;
  };
  std::vector<Send> sends;
  // Every send returns this value. The light test flips it between sends to see that
  // sendLedCommand passes the platform's reply through.
  bool answer = true;

  QCoro::Task<bool> sendUsbHidData(std::int64_t vendorId, std::int64_t productId,
                                   std::int64_t interfaceNumber,
                                   std::vector<std::int64_t> data) override {
    sends.push_back({vendorId, productId, interfaceNumber, std::move(data)});
    co_return answer;
  }
  // The remaining overrides return empty lists, null streams or false, which is enough because
  // these tests only send.
  QCoro::Task<lorvo_native_tools::UsbHidDeviceList> listUsbHidDevices() override { co_return {}; }
  std::unique_ptr<lorvo_native_tools::ChannelStream<lorvo_native_tools::UsbHidKeyEvent>>
  listenUsbHid(std::int64_t, std::int64_t) override {
    return nullptr;
  }
  std::unique_ptr<lorvo_native_tools::ChannelStream<lorvo_native_tools::UsbHidReportEvent>>
  listenUsbHidReports(std::int64_t, std::int64_t) override {
    return nullptr;
  }
  std::unique_ptr<lorvo_native_tools::ChannelStream<lorvo_native_tools::UsbHidDeviceList>>
  watchUsbHidDevices() override {
    return nullptr;
  }
  QCoro::Task<bool> isMicrophonePermissionGranted() override { co_return false; }
  QCoro::Task<bool> requestMicrophoneAccess() override { co_return false; }
  QCoro::Task<bool> isAccessibilityTrusted() override { co_return false; }
  QCoro::Task<bool> isInputMonitoringEnabled() override { co_return false; }
  QCoro::Task<lorvo_native_tools::PermissionReasons> permissionReasons() override { co_return {}; }
  QCoro::Task<> openAccessibilitySettings() override { co_return; }
};

TEST(SpeechMikeLight, IsSentToInterfaceFourOfTheMicrophone) {
  // Shared ownership lets the test read `sends` after the inner scope has ended and the service
  // has been removed.
  auto platform = std::make_shared<RecordingPlatform>();
  {
    // The platform is installed only for this block. The sends recorded below show that the
    // decoder's static send reaches it through this service.
    engine::ScopedService<lorvo_native_tools::LorvoNativeToolsPlatform> installed(platform);
    // runTask drives the coroutine to completion on the test loop and returns its bool.
    EXPECT_TRUE(testing_support::runTask(SpeechMikeDecoder::sendLedCommand(LedMode::blinkFast)));
    // Changing the answer between the two sends proves the result is the platform's reply and not
    // a fixed true.
    platform->answer = false;
    EXPECT_FALSE(testing_support::runTask(SpeechMikeDecoder::sendLedCommand(LedMode::off)));
  }
  ASSERT_EQ(platform->sends.size(), 2u);
  // 2321 and 3100 are 0x911 and 0xC1C, the same pair that the device table below holds; only the
  // first send's ids are checked.
  EXPECT_EQ(platform->sends[0].vendorId, 2321);
  EXPECT_EQ(platform->sends[0].productId, 3100);
  EXPECT_EQ(platform->sends[0].interfaceNumber, 4);
  EXPECT_EQ(platform->sends[0].data, (std::vector<std::int64_t>{2, 0, 0, 0, 0, 0, 0x30, 0, 0}));
  // Off leaves byte 6 at zero, so the second payload is the leading 2 followed by zeros.
  EXPECT_EQ(platform->sends[1].data, (std::vector<std::int64_t>{2, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SupportedHidDevices, KnowTheDictationMicrophoneOnly) {
  const std::optional<SupportedHidDevice> microphone = SupportedHidDevices::getDevice(2321, 3100);
  ASSERT_TRUE(microphone.has_value());
  EXPECT_EQ(microphone->name, "Philips SpeechMike III");
  EXPECT_EQ(microphone->description, "Professional dictation microphone with buttons");
  EXPECT_EQ(microphone->type, HidDeviceType::speechMike);
  // The hex forms are upper case without leading zeros: 2321 gives "0x911".
  EXPECT_EQ(microphone->vendorIdHex(), "0x911");
  EXPECT_EQ(microphone->productIdHex(), "0xC1C");
  EXPECT_EQ(microphone->toString(), "Philips SpeechMike III (0x911:0xC1C)");
  EXPECT_TRUE(SupportedHidDevices::isSupported(2321, 3100));
  // Swapped ids are not found, so the lookup matches vendor and product in order, not either id
  // alone.
  EXPECT_FALSE(SupportedHidDevices::isSupported(3100, 2321));
  EXPECT_FALSE(SupportedHidDevices::isSupported(2321, 3101));
  // The table holds exactly one device, so any added device must update this count.
  EXPECT_EQ(SupportedHidDevices::all().size(), 1u);
}

TEST(HidDeviceConnectionStatus, TextForm) {
  // The ids are printed in decimal and joined by a colon, and the flag as true or false.
  EXPECT_EQ((HidDeviceConnectionStatus{{2321, 3100}, true}).toString(),
            "HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)");
  EXPECT_EQ((HidDeviceConnectionStatus{{1, 2}, false}).toString(),
            "HidDeviceConnectionStatus(device: 1:2, isConnected: false)");
}

} // namespace
} // namespace lorvo_app
