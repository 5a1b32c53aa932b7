/*
 * Tests HidDeviceListenerService against SimulatedHidPlatform, whose devices count their opens and
 * sessions and record what is sent to them. Starts are matched and deliveries made on later
 * event-loop turns, so each step is followed by drainEvents before it is checked. The cases cover
 * report and element-value listening, restarts and stops, failures logged once per device, devices
 * that fall silent, and conversion of element values and device properties into maps. They also
 * cover connection monitoring, listing, and sendData with standard output captured.
 */
#include "lorvo_native_tools_native/hid_device_listener_service.h"

#include "testing/logged_messages.h"

#include "platform/hid/simulated_hid_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <sstream>

namespace lorvo_native_tools {
namespace {

using platform::HidElementKind;
using platform::HidElementValue;
using platform::HidProperties;
using platform::HidStatus;
using platform::HidStep;
using platform::SimulatedHidPlatform;
using Bytes = std::vector<std::uint8_t>;
namespace key = platform::hid_property;

// The ids of the device most tests match; devices attached with other ids, such as 1 and 2, are
// ones that must be left alone.
constexpr std::int64_t kVendor = 2321;
constexpr std::int64_t kProduct = 3100;

class HidServiceTest : public ::testing::Test {
protected:
  // The platform is declared before the service, so it exists when the service is built from it.
  std::shared_ptr<SimulatedHidPlatform> system = std::make_shared<SimulatedHidPlatform>();
  HidDeviceListenerService service{system};

  // Stopping here ends any start a test leaves running before the service and the platform are
  // destroyed.
  ~HidServiceTest() override { service.stop(); }
};

// Only the device with matching ids is opened, and only its report reaches the handler; the report
// from the 1:2 device is dropped.
TEST_F(HidServiceTest, ReportsOfTheMatchingDeviceReachTheHandler) {
  auto microphone = system->attach(kVendor, kProduct);
  auto keyboard = system->attach(1, 2);
  std::vector<Bytes> reports;
  service.startListeningForReports(kVendor, kProduct,
                                   [&](const Bytes &bytes) { reports.push_back(bytes); });
  // The attached devices are matched on a later turn, never inside the start.
  EXPECT_EQ(microphone->openSessions(), 0);
  testing_support::drainEvents();
  EXPECT_EQ(microphone->openSessions(), 1);
  EXPECT_EQ(keyboard->openSessions(), 0);

  microphone->sendInputReport({128, 0, 0, 0, 0, 0, 0, 0, 1});
  keyboard->sendInputReport({9});
  testing_support::drainEvents();
  EXPECT_EQ(reports, (std::vector<Bytes>{{128, 0, 0, 0, 0, 0, 0, 0, 1}}));
}

// A start with no matching device keeps running and picks up the device when it is attached later.
TEST_F(HidServiceTest, AStartWithoutItsDeviceWaitsForTheAttach) {
  std::vector<Bytes> reports;
  service.startListeningForReports(kVendor, kProduct,
                                   [&](const Bytes &bytes) { reports.push_back(bytes); });
  testing_support::drainEvents();
  EXPECT_TRUE(service.isRunning());
  auto microphone = system->attach(kVendor, kProduct);
  testing_support::drainEvents();
  microphone->sendInputReport({1});
  testing_support::drainEvents();
  EXPECT_EQ(reports, (std::vector<Bytes>{{1}}));
}

// A detached device's session is closed. A new device with the same ids gets its own session, and
// its reports are delivered.
TEST_F(HidServiceTest, DetachClosesTheDeviceAndReattachListensAgain) {
  auto first = system->attach(kVendor, kProduct);
  std::vector<Bytes> reports;
  service.startListeningForReports(kVendor, kProduct,
                                   [&](const Bytes &bytes) { reports.push_back(bytes); });
  testing_support::drainEvents();
  system->detach(first);
  testing_support::drainEvents();
  EXPECT_EQ(first->openSessions(), 0);

  auto second = system->attach(kVendor, kProduct);
  testing_support::drainEvents();
  EXPECT_EQ(second->openSessions(), 1);
  second->sendInputReport({2});
  testing_support::drainEvents();
  EXPECT_EQ(reports, (std::vector<Bytes>{{2}}));
}

// The second start closes the first session and opens anew, so the device counts two opens but one
// open session, and only the second handler gets the report.
TEST_F(HidServiceTest, ASecondStartStopsTheFirstAndDropsItsHandler) {
  auto microphone = system->attach(kVendor, kProduct);
  int firstCalls = 0;
  int secondCalls = 0;
  service.startListeningForReports(kVendor, kProduct, [&](const Bytes &) { ++firstCalls; });
  testing_support::drainEvents();
  service.startListeningForReports(kVendor, kProduct, [&](const Bytes &) { ++secondCalls; });
  testing_support::drainEvents();
  EXPECT_EQ(microphone->openSessions(), 1);
  EXPECT_EQ(microphone->opens(), 2);
  microphone->sendInputReport({1});
  testing_support::drainEvents();
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 1);
}

// Stopping a stopped service does nothing, and a stop drops reports already queued but not yet
// delivered.
TEST_F(HidServiceTest, StopEndsDeliveriesAndIsHarmlessWhenStopped) {
  service.stop();
  EXPECT_FALSE(service.isRunning());
  auto microphone = system->attach(kVendor, kProduct);
  int calls = 0;
  service.startListeningForReports(kVendor, kProduct, [&](const Bytes &) { ++calls; });
  testing_support::drainEvents();
  microphone->sendInputReport({1});
  service.stop(); // the report above is still queued: it must not arrive
  testing_support::drainEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(microphone->openSessions(), 0);
  service.stop();
}

// Matching waits for a later turn, so a stop in the same turn leaves the attached device never
// opened.
TEST_F(HidServiceTest, AStopBeforeTheFirstTurnMatchesNothing) {
  auto microphone = system->attach(kVendor, kProduct);
  service.startListeningForReports(kVendor, kProduct, [](const Bytes &) {});
  service.stop();
  testing_support::drainEvents();
  EXPECT_EQ(microphone->opens(), 0);
}

constexpr const char *kRefused = "Cannot open /dev/hidraw0: Permission denied. Reading this HID "
                                 "device needs a udev rule that gives your user access to it";

// A device that cannot be opened is logged once, with its reason followed by "the device is not
// read". A repeated attach notice and a second service listening to the same device add no line.
// The end handler is not called, and the service keeps running.
TEST_F(HidServiceTest, AnUnreadableDeviceDeliversNothingAndIsToldOnceInTheLog) {
  testing_support::LoggedMessages log;
  auto microphone = system->attach(kVendor, kProduct);
  microphone->refuseOpens(HidStatus::failure(HidStep::Open, -13, kRefused));
  std::vector<std::string> ends;
  service.startListeningForReports(
      kVendor, kProduct, [](const Bytes &) {},
      [&](const std::string &message) { ends.push_back(message); });
  testing_support::drainEvents();
  // Listed and then reported attached: still one device, one line.
  system->deviceChanges().publish({microphone, true});
  testing_support::drainEvents();
  // A rebuilt core listens anew: the device was told already.
  HidDeviceListenerService rebuilt(system);
  rebuilt.startListening(
      kVendor, kProduct,
      [](std::uint32_t, std::uint32_t, std::int32_t, const engine::ValueMap &) {});
  testing_support::drainEvents();
  EXPECT_EQ(log.with("/dev/hidraw0"),
            std::vector<std::string>{std::string("HID: ") + kRefused + "; the device is not read"});
  EXPECT_TRUE(ends.empty());
  EXPECT_TRUE(service.isRunning());

  // The same device plugged in again is a new device, told anew; one that opens is read.
  system->detach(microphone);
  auto again = system->attach(kVendor, kProduct);
  again->refuseOpens(HidStatus::failure(HidStep::Open, -13, kRefused));
  testing_support::drainEvents();
  // The re-attached device counts as new, so its refusal adds a second line.
  EXPECT_EQ(log.with("/dev/hidraw").size(), 2u);
  rebuilt.stop();
}

// A descriptor that cannot be used is logged once, even across two startListening calls, and it
// stops only element values. Reports of the same device are still delivered, and no end is
// reported.
TEST_F(HidServiceTest, AnUnusableDescriptorIsToldOnceAndStopsOnlyElementValues) {
  testing_support::LoggedMessages log;
  auto device = system->attach(1, 2);
  device->setDescriptorError("/dev/hidraw0: report descriptor: empty");
  int values = 0;
  std::vector<std::string> ends;
  auto collect = [&](const std::string &message) { ends.push_back(message); };
  service.startListening(
      1, 2, [&](std::uint32_t, std::uint32_t, std::int32_t, const engine::ValueMap &) { ++values; },
      collect);
  testing_support::drainEvents();
  service.startListening(
      1, 2, [&](std::uint32_t, std::uint32_t, std::int32_t, const engine::ValueMap &) { ++values; },
      collect);
  testing_support::drainEvents();
  EXPECT_EQ(log.with("/dev/hidraw0"),
            std::vector<std::string>{
                "HID: /dev/hidraw0: report descriptor: empty; its element values are not read"});

  std::vector<Bytes> reports;
  service.startListeningForReports(
      1, 2, [&](const Bytes &bytes) { reports.push_back(bytes); }, collect);
  testing_support::drainEvents();
  device->sendInputReport({5});
  testing_support::drainEvents();
  EXPECT_EQ(reports, std::vector<Bytes>{{5}});
  EXPECT_EQ(values, 0);
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(log.with("/dev/hidraw0").size(), 1u);
}

// A start of either kind that opens devices ends when one of them falls silent.
class SilentMatches : public HidServiceTest, public ::testing::WithParamInterface<bool> {};

// The device falls silent twice, yet the end handler gets the message once; the service stops and
// closes its session. After that, no report, element value or newly attached matching device
// delivers anything.
TEST_P(SilentMatches, EndTheStartAndSayWhyOnce) {
  const bool reports = GetParam();
  auto microphone = system->attach(kVendor, kProduct);
  int delivered = 0;
  std::vector<std::string> ends;
  auto onEnd = [&](const std::string &message) { ends.push_back(message); };
  if (reports) {
    service.startListeningForReports(
        kVendor, kProduct, [&](const Bytes &) { ++delivered; }, onEnd);
  } else {
    service.startListening(
        kVendor, kProduct,
        [&](std::uint32_t, std::uint32_t, std::int32_t, const engine::ValueMap &) { ++delivered; },
        onEnd);
  }
  testing_support::drainEvents();
  ASSERT_EQ(microphone->openSessions(), 1);
  microphone->fallSilent("/dev/hidraw0 stopped delivering reports (end of file)");
  microphone->fallSilent("/dev/hidraw0 stopped delivering reports (end of file)");
  testing_support::drainEvents();
  EXPECT_EQ(ends,
            std::vector<std::string>{"/dev/hidraw0 stopped delivering reports (end of file)"});
  EXPECT_FALSE(service.isRunning());
  EXPECT_EQ(microphone->openSessions(), 0);

  microphone->sendInputReport({1});
  microphone->sendElementValue(HidElementValue{});
  system->detach(microphone);
  system->attach(kVendor, kProduct)->sendInputReport({2});
  testing_support::drainEvents();
  EXPECT_EQ(delivered, 0);
}

INSTANTIATE_TEST_SUITE_P(Service, SilentMatches, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Reports" : "ElementValues"; });

// With no HID platform a start does not run, the list is empty and no device counts as connected.
TEST_F(HidServiceTest, NoHidSystemDeliversNothing) {
  HidDeviceListenerService without(nullptr);
  without.startListeningForReports(kVendor, kProduct, [](const Bytes &) {});
  EXPECT_FALSE(without.isRunning());
  EXPECT_TRUE(without.listDevices().empty());
  EXPECT_FALSE(without.isDeviceConnected(kVendor, kProduct));
}

// `delivered` is the value the handler should get after clamping to 32 bits; `info` is the whole
// map it should get.
struct ElementCase {
  const char *name;
  HidElementValue value;
  std::int32_t delivered;
  engine::ValueMap info;
};

// Every case uses the same usage and usage page, so the test can check that both pass through
// unchanged.
platform::HidElement element(HidElementKind kind, std::optional<std::int64_t> flags) {
  platform::HidElement element;
  element.usagePage = 0x0C;
  element.usage = 0xE9;
  element.kind = kind;
  element.flags = flags;
  return element;
}

class ElementValues : public HidServiceTest, public ::testing::WithParamInterface<ElementCase> {};

// Each case sends one element value and expects exactly one delivery carrying the usage, the usage
// page, the clamped value and the information map.
TEST_P(ElementValues, CarryUsageClampedValueAndTheirInformation) {
  auto device = system->attach(1133, 50475);
  struct Got {
    std::uint32_t usage, usagePage;
    std::int32_t value;
    engine::ValueMap info;
  };
  std::vector<Got> got;
  service.startListening(1133, 50475,
                         [&](std::uint32_t usage, std::uint32_t page, std::int32_t value,
                             const engine::ValueMap &info) {
                           got.push_back({usage, page, value, info});
                         });
  testing_support::drainEvents();
  device->sendElementValue(GetParam().value);
  testing_support::drainEvents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].usage, 0xE9u);
  EXPECT_EQ(got[0].usagePage, 0x0Cu);
  EXPECT_EQ(got[0].value, GetParam().delivered);
  EXPECT_EQ(engine::Value(got[0].info), engine::Value(GetParam().info))
      << engine::Value(got[0].info).debugString();
}

HidElementValue fullValue() {
  HidElementValue value;
  // Variable, relative, wrap, non-linear, and a bit above the low eight that is not looked at.
  value.element = element(HidElementKind::InputAxis, 0x11E);
  value.element.logicalMinimum = -127;
  value.element.logicalMaximum = 127;
  value.element.physicalMinimum = -1000;
  value.element.physicalMaximum = 1000;
  value.element.unit = 0x11;
  value.element.unitExponent = 0x0E;
  value.element.reportSize = 8;
  value.element.reportCount = 3;
  value.value = -5;
  // The timestamp reaches the map divided by a million: 1'234'567'890'123 becomes 1'234'567.
  value.timestamp = 1'234'567'890'123;
  return value;
}

HidElementValue plainValue(HidElementKind kind, std::int64_t number,
                           std::optional<std::int64_t> flags = std::nullopt) {
  HidElementValue value;
  value.element = element(kind, flags);
  value.value = number;
  // 999'999 divided by a million truncates to 0, the timestamp every plain case expects.
  value.timestamp = 999'999;
  return value;
}

// Zero logical, physical, unit and report entries are left out of the map. elementType, the three
// flag booleans and the timestamp are present in every case. InputNull maps to "unknown". A value
// of 4294967296 clamps to 2147483647 and -5000000000 clamps to -2147483648. Flags 0x08 give
// wrapping alone, and 0x104 gives relative alone.
INSTANTIATE_TEST_SUITE_P(
    Service, ElementValues,
    ::testing::Values(ElementCase{"EveryEntry", fullValue(), -5,
                                  engine::ValueMap{{"logicalMinimum", -127},
                                                   {"logicalMaximum", 127},
                                                   {"physicalMinimum", -1000},
                                                   {"physicalMaximum", 1000},
                                                   {"unit", 0x11},
                                                   {"unitExponent", 0x0E},
                                                   {"reportSize", 8},
                                                   {"reportCount", 3},
                                                   {"elementType", "input"},
                                                   {"isRelative", true},
                                                   {"isWrapping", true},
                                                   {"isLinear", false},
                                                   {"timestamp", std::int64_t{1'234'567}}}},
                      ElementCase{"NoFlagsAndZerosLeftOut",
                                  plainValue(HidElementKind::InputButton, 1), 1,
                                  engine::ValueMap{{"elementType", "input"},
                                                   {"isRelative", false},
                                                   {"isWrapping", false},
                                                   {"isLinear", true},
                                                   {"timestamp", 0}}},
                      ElementCase{"InputNullIsUnknown",
                                  plainValue(HidElementKind::InputNull, 0, 0x08), 0,
                                  engine::ValueMap{{"elementType", "unknown"},
                                                   {"isRelative", false},
                                                   {"isWrapping", true},
                                                   {"isLinear", true},
                                                   {"timestamp", 0}}},
                      ElementCase{"OutputAndClampHigh",
                                  plainValue(HidElementKind::Output, 4294967296), 2147483647,
                                  engine::ValueMap{{"elementType", "output"},
                                                   {"isRelative", false},
                                                   {"isWrapping", false},
                                                   {"isLinear", true},
                                                   {"timestamp", 0}}},
                      ElementCase{"FeatureAndClampLow",
                                  plainValue(HidElementKind::Feature, -5000000000), -2147483647 - 1,
                                  engine::ValueMap{{"elementType", "feature"},
                                                   {"isRelative", false},
                                                   {"isWrapping", false},
                                                   {"isLinear", true},
                                                   {"timestamp", 0}}},
                      ElementCase{"CollectionAndOnlyLowFlagBits",
                                  plainValue(HidElementKind::Collection, 7, 0x104), 7,
                                  engine::ValueMap{{"elementType", "collection"},
                                                   {"isRelative", true},
                                                   {"isWrapping", false},
                                                   {"isLinear", true},
                                                   {"timestamp", 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Monitoring with no vendor or product first reports the device already attached, then each attach
// and detach in order; a device without ids is reported as 0:0.
TEST_F(HidServiceTest, MonitoringReportsAttachedDevicesThenEveryChange) {
  auto first = system->attach(kVendor, kProduct);
  std::vector<std::tuple<std::int64_t, std::int64_t, bool>> seen;
  service.startMonitoring(std::nullopt, std::nullopt, [&](std::int64_t v, std::int64_t p, bool c) {
    seen.emplace_back(v, p, c);
  });
  testing_support::drainEvents();
  auto nameless = system->attach(HidProperties{{key::kProduct, std::string("No ids")}});
  system->detach(first);
  testing_support::drainEvents();
  EXPECT_EQ(seen, (std::vector<std::tuple<std::int64_t, std::int64_t, bool>>{
                      {kVendor, kProduct, true}, {0, 0, true}, {kVendor, kProduct, false}}));
}

// With only a vendor given, any product of that vendor is reported, while other vendors' attaches
// and detaches are not, even when all happen before the first turn.
TEST_F(HidServiceTest, MonitoringOneVendorIgnoresOthers) {
  std::vector<bool> seen;
  service.startMonitoring(kVendor, std::nullopt,
                          [&](std::int64_t, std::int64_t, bool c) { seen.push_back(c); });
  auto other = system->attach(1, 2);
  auto microphone = system->attach(kVendor, 1);
  system->detach(other);
  testing_support::drainEvents();
  EXPECT_EQ(seen, (std::vector<bool>{true}));
}

struct DeviceMapCase {
  const char *name;
  HidProperties properties;
  engine::ValueMap map;
};

class DeviceMaps : public ::testing::TestWithParam<DeviceMapCase> {};

// Each property is taken only when it has the kind the map expects; the others are left out.
TEST_P(DeviceMaps, TakeEachPropertyOfItsKind) {
  EXPECT_EQ(engine::Value(HidDeviceListenerService::extractDeviceInfo(GetParam().properties)),
            engine::Value(GetParam().map));
}

// The full case maps every property, repeats versionNumber as hidVersionNumber and leaves out the
// interface number. Properties of the wrong kind are dropped, and vendor or product ids that are
// missing or given as text become 0.
INSTANTIATE_TEST_SUITE_P(
    Service, DeviceMaps,
    ::testing::Values(
        DeviceMapCase{"Full",
                      {{key::kVendorId, std::int64_t{2321}},
                       {key::kProductId, std::int64_t{3100}},
                       {key::kVersionNumber, std::int64_t{0x210}},
                       {key::kManufacturer, std::string("Maker")},
                       {key::kProduct, std::string("Microphone")},
                       {key::kSerialNumber, std::string("S1")},
                       {key::kCountryCode, std::int64_t{0}},
                       {key::kMaxInputReportSize, std::int64_t{9}},
                       {key::kMaxOutputReportSize, std::int64_t{9}},
                       {key::kMaxFeatureReportSize, std::int64_t{0}},
                       {key::kPrimaryUsagePage, std::int64_t{0xFFA0}},
                       {key::kPrimaryUsage, std::int64_t{1}},
                       {key::kLocationId, std::int64_t{0x14200000}},
                       {key::kTransport, std::string("USB")},
                       {key::kDevicePath, std::string("/sys/devices/x/hidraw/hidraw0")},
                       {key::kInterfaceNumber, std::int64_t{4}}},
                      engine::ValueMap{{"vendorId", 2321},
                                       {"productId", 3100},
                                       {"versionNumber", 0x210},
                                       {"manufacturer", "Maker"},
                                       {"product", "Microphone"},
                                       {"serialNumber", "S1"},
                                       {"hidVersionNumber", 0x210},
                                       {"countryCode", 0},
                                       {"maxInputReportSize", 9},
                                       {"maxOutputReportSize", 9},
                                       {"maxFeatureReportSize", 0},
                                       {"primaryUsagePage", 0xFFA0},
                                       {"primaryUsage", 1},
                                       {"locationId", 0x14200000},
                                       {"transport", "USB"},
                                       {"devicePath", "/sys/devices/x/hidraw/hidraw0"}}},
        DeviceMapCase{"WrongKindsAndMissingIds",
                      {{key::kProduct, std::int64_t{5}},
                       {key::kVersionNumber, std::string("2.1")},
                       {key::kTransport, std::int64_t{3}}},
                      engine::ValueMap{{"vendorId", 0}, {"productId", 0}}},
        DeviceMapCase{"TextIdsCountAsMissing",
                      {{key::kVendorId, std::string("2321")}, {key::kProductId, std::int64_t{7}}},
                      engine::ValueMap{{"vendorId", 0}, {"productId", 7}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Devices are listed in the order they were attached, and isDeviceConnected needs both ids to
// match.
TEST_F(HidServiceTest, ListsAndFindsAttachedDevices) {
  EXPECT_TRUE(service.listDevices().empty());
  EXPECT_FALSE(service.isDeviceConnected(kVendor, kProduct));
  system->attach(kVendor, kProduct);
  system->attach(1, 2);
  const engine::ValueList devices = service.listDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(*devices[0].asMap().find(std::string("vendorId")), engine::Value(kVendor));
  EXPECT_EQ(*devices[1].asMap().find(std::string("productId")), engine::Value(2));
  EXPECT_TRUE(service.isDeviceConnected(kVendor, kProduct));
  EXPECT_FALSE(service.isDeviceConnected(kVendor, 2));
}

// Standard output of the sends, captured.
class CapturedOutput {
public:
  // buffer_ is declared before previous_, so it already exists when this initializer hands its
  // buffer to std::cout.
  CapturedOutput() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
  // The destructor body puts the old buffer back before buffer_ is destroyed, so std::cout never
  // keeps a destroyed buffer.
  ~CapturedOutput() { std::cout.rdbuf(previous_); }
  std::string text() const { return buffer_.str(); }

private:
  std::ostringstream buffer_;
  std::streambuf *previous_;
};

// Builds a device of the test vendor and product with a given primary usage; with no interface,
// the interface-number property is left out entirely.
std::shared_ptr<platform::SimulatedHidDevice> attachInterface(SimulatedHidPlatform &system,
                                                              std::optional<std::int64_t> interface,
                                                              std::int64_t usage) {
  HidProperties properties{
      {key::kVendorId, kVendor}, {key::kProductId, kProduct}, {key::kPrimaryUsage, usage}};
  if (interface) {
    properties[key::kInterfaceNumber] = *interface;
  }
  return system.attach(std::move(properties));
}

// The device whose interface number matches is chosen. The first data byte, 2, is the report id,
// and the whole data is the report. The log prints bytes in decimal, so 0x30 shows as 48.
TEST_F(HidServiceTest, SendDataTakesTheDeviceWithTheInterface) {
  auto keyboardPart = attachInterface(*system, 0, 6);
  auto lightPart = attachInterface(*system, 4, 1);
  const Bytes light = {2, 0, 0, 0, 0, 0, 0x30, 0, 0};
  CapturedOutput output;
  EXPECT_TRUE(service.sendData(kVendor, kProduct, 4, light));
  EXPECT_EQ(output.text(), "🔧 [HID] Starting sendData for device 2321:3100\n"
                           "🔧 [HID] Looking for interface: 4\n"
                           "🔧 [HID] Data: [2, 0, 0, 0, 0, 0, 48, 0, 0]\n"
                           "InterfaceNumber: Optional(4) \n"
                           "🎯 [HID] Found device with interface_number=4, usage=1\n");
  EXPECT_TRUE(keyboardPart->sentReports().empty());
  ASSERT_EQ(lightPart->sentReports().size(), 1u);
  EXPECT_EQ(lightPart->sentReports()[0].reportId, 2);
  EXPECT_EQ(lightPart->sentReports()[0].report, light);
}

// When no device has the interface asked for, the first matching device takes the data and no 🎯
// line is printed. With no interface asked for, there is no "Looking for interface" line and the
// interface is shown as nil. Both sends reach the first device.
TEST_F(HidServiceTest, SendDataFallsBackToTheFirstDevice) {
  auto first = attachInterface(*system, std::nullopt, 6);
  auto second = attachInterface(*system, 1, 1);
  {
    CapturedOutput output;
    EXPECT_TRUE(service.sendData(kVendor, kProduct, 4, {2}));
    EXPECT_EQ(output.text().find("🎯"), std::string::npos) << output.text();
  }
  {
    CapturedOutput output;
    EXPECT_TRUE(service.sendData(kVendor, kProduct, std::nullopt, {2, 1}));
    EXPECT_EQ(output.text(), "🔧 [HID] Starting sendData for device 2321:3100\n"
                             "🔧 [HID] Data: [2, 1]\n"
                             "InterfaceNumber: nil \n");
  }
  EXPECT_EQ(first->sentReports().size(), 2u);
  EXPECT_TRUE(second->sentReports().empty());
}

// With no matching device the answer is false after "No device found". A send refused at its open
// step logs error code -13. A send refused at its send step answers false without any ❌ line.
TEST_F(HidServiceTest, SendDataFailuresAnswerFalse) {
  {
    CapturedOutput output;
    EXPECT_FALSE(service.sendData(kVendor, kProduct, 4, {2}));
    EXPECT_NE(output.text().find("InterfaceNumber: Optional(4) \n❌ [HID] No device found\n"),
              std::string::npos)
        << output.text();
  }
  auto device = attachInterface(*system, 4, 1);
  device->refuseOpens(HidStatus::failure(HidStep::Open, -13, "refused"));
  device->refuseSends(HidStatus::failure(HidStep::Open, -13, "Cannot open /dev/hidraw0"));
  {
    CapturedOutput output;
    EXPECT_FALSE(service.sendData(kVendor, kProduct, 4, {2}));
    EXPECT_NE(output.text().find("❌ [HID] Failed to open device. Error: -13\n"), std::string::npos)
        << output.text();
  }
  device->refuseSends(HidStatus::failure(HidStep::Send, -32, "broken pipe"));
  {
    CapturedOutput output;
    EXPECT_FALSE(service.sendData(kVendor, kProduct, 4, {2}));
    EXPECT_EQ(output.text().find("❌"), std::string::npos) << output.text();
  }
}

} // namespace
} // namespace lorvo_native_tools
