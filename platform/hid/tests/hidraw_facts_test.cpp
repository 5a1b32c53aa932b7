/*
 * Checks how the sysfs facts of a hidraw node turn into HidProperties. One parameterized suite
 * covers parseHidId on the "bus:vendor:product" id text. Three cases follow: a USB device, a
 * device on bus 0005 with no USB facts, and facts that cannot be read at all. Report sizes and
 * primary usage come from descriptor files read through readHexFile.
 */
#include "descriptor_files.h"
#include "hidraw_facts.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::hidraw;
namespace key = platform::hid_property;

struct HidIdCase {
  const char *text;
  std::optional<HidId> expected;
};

class HidIds : public ::testing::TestWithParam<HidIdCase> {};

// Both sides must agree on whether a value exists; the fields are compared only when one was
// parsed.
TEST_P(HidIds, ReadThreeHexadecimalNumbers) {
  const std::optional<HidId> parsed = parseHidId(GetParam().text);
  ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value()) << GetParam().text;
  if (parsed) {
    EXPECT_EQ(parsed->bus, GetParam().expected->bus);
    EXPECT_EQ(parsed->vendorId, GetParam().expected->vendorId);
    EXPECT_EQ(parsed->productId, GetParam().expected->productId);
  }
}

// The fields are hexadecimal: 00000911 gives 2321 and 00000C1C gives 3100. Rejected: too few
// parts, an empty third part, a vendor past 16 bits (0001FFFF), a fourth part, a sign, and empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Facts, HidIds,
    ::testing::Values(HidIdCase{"0003:00000911:00000C1C", HidId{3, 2321, 3100}},
                      HidIdCase{"0005:0000046d:0000b342", HidId{5, 0x46D, 0xB342}},
                      HidIdCase{"0003:00000911", std::nullopt},
                      HidIdCase{"0003:00000911:", std::nullopt},
                      HidIdCase{"0003:0001FFFF:00000001", std::nullopt},
                      HidIdCase{"0003:00000911:00000C1C:0", std::nullopt},
                      HidIdCase{"0003:-0000911:00000C1C", std::nullopt},
                      HidIdCase{"", std::nullopt}));

// The USB strings are taken as they are, the version "0210" is read as hexadecimal 0x210, and the
// interface "04" as 4.
TEST(HidrawFacts, UsbDeviceGivesItsUsbStringsInterfaceAndReportSizes) {
  HidrawFacts facts;
  facts.node = "/dev/hidraw3";
  facts.syspath = "/sys/devices/usb1/1-2/1-2:1.4/0003:0911:0C1C.0007/hidraw/hidraw3";
  facts.hidId = "0003:00000911:00000C1C";
  facts.hidName = "Maker Dictation Microphone";
  facts.usbManufacturer = "Maker";
  facts.usbProduct = "Dictation Microphone";
  facts.usbSerial = "SN-001";
  facts.usbVersion = "0210";
  facts.usbInterfaceNumber = "04";
  facts.reportDescriptor = hid_test::readHexFile("dictation_microphone.hex");

  // Equality with the whole map also proves that nothing else is added. No feature reports gives a
  // size of 0 rather than leaving the key out.
  const HidProperties expected = {
      {key::kVendorId, std::int64_t{2321}},
      {key::kProductId, std::int64_t{3100}},
      {key::kTransport, std::string("USB")},
      {key::kVersionNumber, std::int64_t{0x210}},
      {key::kInterfaceNumber, std::int64_t{4}},
      {key::kManufacturer, std::string("Maker")},
      {key::kProduct, std::string("Dictation Microphone")},
      {key::kSerialNumber, std::string("SN-001")},
      {key::kDevicePath, facts.syspath},
      {key::kMaxInputReportSize, std::int64_t{9}},
      {key::kMaxOutputReportSize, std::int64_t{9}},
      {key::kMaxFeatureReportSize, std::int64_t{0}},
      {key::kPrimaryUsagePage, std::int64_t{0xFFA0}},
      {key::kPrimaryUsage, std::int64_t{1}},
  };
  EXPECT_EQ(hidPropertiesFrom(facts), expected);
}

// Bus 0005 is reported as Bluetooth. With no USB strings, the product comes from hidName and the
// serial from hidUniq. The interface and version are left out rather than set to zero.
TEST(HidrawFacts, BluetoothDeviceTakesNameAndSerialFromTheHidParent) {
  HidrawFacts facts;
  facts.node = "/dev/hidraw0";
  facts.syspath = "/sys/devices/virtual/misc/uhid/0005:046D:B342.0001/hidraw/hidraw0";
  facts.hidId = "0005:0000046D:0000B342";
  facts.hidName = "Travel Keyboard";
  facts.hidUniq = "aa:bb:cc:dd:ee:ff";
  facts.reportDescriptor = hid_test::readHexFile("keyboard.hex");
  const HidProperties properties = hidPropertiesFrom(facts);
  EXPECT_EQ(hidTextProperty(properties, key::kTransport), "Bluetooth");
  EXPECT_EQ(hidTextProperty(properties, key::kProduct), "Travel Keyboard");
  EXPECT_EQ(hidTextProperty(properties, key::kSerialNumber), "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(hidNumberProperty(properties, key::kPrimaryUsagePage), 0x01);
  EXPECT_EQ(hidNumberProperty(properties, key::kPrimaryUsage), 0x06);
  EXPECT_EQ(properties.count(key::kInterfaceNumber), 0u);
  EXPECT_EQ(properties.count(key::kVersionNumber), 0u);
}

// With syspath unset and every other fact unreadable, no property comes out at all, not even the
// report sizes, since the descriptor fails to parse.
TEST(HidrawFacts, UnreadableFactsAreLeftOut) {
  HidrawFacts facts;
  facts.node = "/dev/hidraw9";
  facts.hidId = "not an id";
  facts.usbVersion = "zz";
  facts.usbInterfaceNumber = "104";
  facts.reportDescriptor = std::vector<std::uint8_t>{0xA1, 0x01}; // a collection never closed
  const HidProperties properties = hidPropertiesFrom(facts);
  EXPECT_TRUE(properties.empty()) << properties.size() << " properties";
}

} // namespace
