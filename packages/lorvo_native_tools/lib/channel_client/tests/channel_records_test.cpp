/*
 * Table-driven tests of how each channel record parses from engine values, pairing every input
 * with either the expected result or a fragment of the error message. Inputs come from one valid
 * map per record with a single key changed or removed, so each failing case isolates one field.
 * Device and reason cases compare whole records. Key events are only checked to parse there, and a
 * separate test checks their fields, element types and the clock fallback. Text renderings are
 * checked last.
 */
#include "lorvo_native_tools/channel_data_error.h"
#include "lorvo_native_tools/macos_permission_result.h"
#include "lorvo_native_tools/permission_reasons.h"
#include "lorvo_native_tools/usb_hid_device_info.h"
#include "lorvo_native_tools/usb_hid_key_event.h"
#include "lorvo_native_tools/usb_hid_report_event.h"

#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

namespace lorvo_native_tools {
namespace {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// A map with one entry changed (set) or removed (a null Value with `remove`).
Value with(ValueMap map, const char *key, Value value, bool remove = false) {
  // The map arrives by value, so the shared constants stay unchanged from case to case; erase
  // takes a Value key while set takes the C string.
  if (remove) {
    map.erase(Value(key));
  } else {
    map.set(key, std::move(value));
  }
  return Value(std::move(map));
}

// Holds every kind of extra the parser must tolerate: known optional fields, a null optional
// (devicePath) and an unknown key holding a list.
const ValueMap kDevice{{"vendorId", 2321},        {"productId", 3100},
                       {"versionNumber", 0x210},  {"manufacturer", "Maker"},
                       {"product", "Microphone"}, {"isOpen", false},
                       {"devicePath", Value()},   {"somethingNew", ValueList{1, 2}}};

struct RecordCase {
  const char *name;
  Value input;
  const char *error; // part of the message; nullptr when the input parses
};

class DeviceInfos : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DeviceInfos, ParseOrFailWithTheKey) {
  if (GetParam().error == nullptr) {
    // Only vendor and product survive parsing, so a two-field record must equal the parse of the
    // full map.
    EXPECT_EQ(UsbHidDeviceInfo::fromValue(GetParam().input), (UsbHidDeviceInfo{2321, 3100}));
    return;
  }
  // A parse that returns fails the case; an exception of another type escapes, and gtest fails the
  // test for it too.
  try {
    UsbHidDeviceInfo::fromValue(GetParam().input);
    FAIL() << "parsed";
  } catch (const ChannelDataError &error) {
    // Only a substring is required, so the message may carry a prefix such as the record name;
    // what() is streamed to help diagnose a mismatch.
    EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
  }
}

// The last argument names each instance after the case's name, so names must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, DeviceInfos,
    ::testing::Values(
        RecordCase{"ExtraKeysAndNullOptionals", Value(kDevice), nullptr},
        RecordCase{"VendorAsText", with(kDevice, "vendorId", "2321"),
                   "\"vendorId\" must be an integer"},
        RecordCase{"NoProduct", with(kDevice, "productId", Value(), true), "\"productId\""},
        RecordCase{"ProductNameAsNumber", with(kDevice, "product", 5),
                   "\"product\" must be a text"},
        RecordCase{"SizeAsDouble", with(kDevice, "maxInputReportSize", 9.0),
                   "\"maxInputReportSize\""},
        RecordCase{"IsOpenAsNumber", with(kDevice, "isOpen", 1), "\"isOpen\" must be a boolean"},
        RecordCase{"NotAMap", Value(ValueList{2321, 3100}), "UsbHidDeviceInfo: not a map"}),
    [](const auto &info) { return std::string(info.param.name); });

// A list of two valid maps gives two records, and an empty list gives an empty vector rather than
// an error.
TEST(DeviceInfos, ListsParseElementByElement) {
  EXPECT_EQ(
      UsbHidDeviceInfo::listFromValue(Value(ValueList{Value(kDevice), Value(kDevice)})).size(), 2u);
  EXPECT_TRUE(UsbHidDeviceInfo::listFromValue(Value(ValueList{})).empty());
  // A map is not a list, and one bad element, the integer 1, fails the whole list.
  EXPECT_THROW(UsbHidDeviceInfo::listFromValue(Value(kDevice)), ChannelDataError);
  EXPECT_THROW(UsbHidDeviceInfo::listFromValue(Value(ValueList{Value(kDevice), Value(1)})),
               ChannelDataError);
  EXPECT_EQ((UsbHidDeviceInfo{2321, 3100}).key(), "2321:3100");
}

// timestamp is present here, so only the case that removes it reaches the clock fallback.
const ValueMap kKeyEvent{{"usage", 4},          {"usagePage", 7},         {"value", 1},
                         {"timestamp", 123},    {"elementType", "input"}, {"logicalMaximum", 1},
                         {"isRelative", false}, {"isLinear", true}};

class KeyEvents : public ::testing::TestWithParam<RecordCase> {};

TEST_P(KeyEvents, ParseOrFailWithTheKey) {
  if (GetParam().error == nullptr) {
    // Only success is checked here; field values are checked in
    // KeepTheirValuesAndDefaultTheTimestampToNow.
    EXPECT_NO_THROW(UsbHidKeyEvent::fromValue(GetParam().input));
    return;
  }
  try {
    UsbHidKeyEvent::fromValue(GetParam().input);
    FAIL() << "parsed";
  } catch (const ChannelDataError &error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, KeyEvents,
    ::testing::Values(
        RecordCase{"Complete", Value(kKeyEvent), nullptr},
        RecordCase{"NoUsage", with(kKeyEvent, "usage", Value(), true), "\"usage\""},
        RecordCase{"PageAsText", with(kKeyEvent, "usagePage", "7"), "\"usagePage\""},
        RecordCase{"ValueAsBool", with(kKeyEvent, "value", true), "\"value\""},
        RecordCase{"TimestampAsText", with(kKeyEvent, "timestamp", "now"), "\"timestamp\""},
        RecordCase{"ElementTypeAsNumber", with(kKeyEvent, "elementType", 1), "\"elementType\""},
        RecordCase{"UnitAsBool", with(kKeyEvent, "unit", false), "\"unit\""},
        RecordCase{"WrappingAsNumber", with(kKeyEvent, "isWrapping", 0), "\"isWrapping\""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyEvents, KeepTheirValuesAndDefaultTheTimestampToNow) {
  // Under this manual clock the fallback timestamp equals the set wall time exactly,
  // 1'700'000'000'123 ms since the epoch.
  runtime::ScopedManualClock clock;
  clock->setWallTime(runtime::Clock::WallTime(std::chrono::milliseconds(1'700'000'000'123)));
  const UsbHidKeyEvent event =
      UsbHidKeyEvent::fromValue(with(kKeyEvent, "timestamp", Value(), true));
  EXPECT_EQ(event.usage, 4);
  EXPECT_EQ(event.usagePage, 7);
  EXPECT_EQ(event.value, 1);
  EXPECT_EQ(event.timestamp, 1'700'000'000'123);
  EXPECT_EQ(event.elementType, UsbHidElementType::input);
  // A timestamp in the input wins over the clock.
  EXPECT_EQ(UsbHidKeyEvent::fromValue(Value(kKeyEvent)).timestamp, 123);

  // "unknown" has no mapping of its own, and "Input" shows that matching is case-sensitive; both
  // give unknown.
  const std::pair<const char *, UsbHidElementType> types[] = {
      {"output", UsbHidElementType::output},
      {"feature", UsbHidElementType::feature},
      {"collection", UsbHidElementType::collection},
      {"unknown", UsbHidElementType::unknown},
      {"Input", UsbHidElementType::unknown}};
  for (const auto &[name, type] : types) {
    EXPECT_EQ(UsbHidKeyEvent::fromValue(with(kKeyEvent, "elementType", name)).elementType, type)
        << name;
  }
  // A missing elementType also gives unknown rather than an error.
  EXPECT_EQ(UsbHidKeyEvent::fromValue(with(kKeyEvent, "elementType", Value(), true)).elementType,
            UsbHidElementType::unknown);
}

class ReportEvents : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ReportEvents, ParseOrFail) {
  // Every passing case must decode to 128, 0, 255, which covers both ends of the byte range.
  if (GetParam().error == nullptr) {
    EXPECT_EQ(UsbHidReportEvent::fromValue(GetParam().input).data,
              (std::vector<std::uint8_t>{128, 0, 255}));
    return;
  }
  try {
    UsbHidReportEvent::fromValue(GetParam().input);
    FAIL() << "parsed";
  } catch (const ChannelDataError &error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
  }
}

// NoData uses a wrong key and TypedBytes a byte buffer; both fail as not a list, since only a
// generic list of integers is accepted.
INSTANTIATE_TEST_SUITE_P(
    Records, ReportEvents,
    ::testing::Values(
        RecordCase{"Bytes", Value(ValueMap{{"data", ValueList{128, 0, 255}}}), nullptr},
        RecordCase{"NoData", Value(ValueMap{{"bytes", ValueList{1}}}), "\"data\" must be a list"},
        RecordCase{"TypedBytes", Value(ValueMap{{"data", engine::Bytes{1}}}),
                   "\"data\" must be a list"},
        RecordCase{"TextElement", Value(ValueMap{{"data", ValueList{1, "2"}}}), "0 to 255"},
        RecordCase{"TooLarge", Value(ValueMap{{"data", ValueList{256}}}), "0 to 255"},
        RecordCase{"Negative", Value(ValueMap{{"data", ValueList{-1}}}), "0 to 255"}),
    [](const auto &info) { return std::string(info.param.name); });

// Adds an expected record, since the passing inputs here decode to different reasons.
struct ReasonsCase {
  const char *name;
  Value input;
  PermissionReasons expected;
  const char *error; // part of the message; nullptr when the input parses
};

class Reasons : public ::testing::TestWithParam<ReasonsCase> {};

TEST_P(Reasons, ParseOrFailWithTheKey) {
  if (GetParam().error == nullptr) {
    EXPECT_EQ(PermissionReasons::fromValue(GetParam().input), GetParam().expected);
    return;
  }
  try {
    PermissionReasons::fromValue(GetParam().input);
    FAIL() << "parsed";
  } catch (const ChannelDataError &error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
  }
}

// Covers a null input (no reasons), a null per key (empty text), unknown keys ignored, and the
// limit: kMaxReasonBytes bytes pass and one more fails, with 1024 in the message.
INSTANTIATE_TEST_SUITE_P(
    Records, Reasons,
    ::testing::Values(
        ReasonsCase{"Null", Value(), {}, nullptr},
        ReasonsCase{"Empty", Value(ValueMap{}), {}, nullptr},
        ReasonsCase{"Both",
                    Value(ValueMap{{"accessibility", "a"}, {"inputMonitoring", "b"}, {"x", 1}}),
                    {"a", "b"},
                    nullptr},
        ReasonsCase{"OneNull",
                    Value(ValueMap{{"accessibility", Value()}, {"inputMonitoring", "b"}}),
                    {"", "b"},
                    nullptr},
        ReasonsCase{"AtTheLimit",
                    Value(ValueMap{
                        {"accessibility", std::string(PermissionReasons::kMaxReasonBytes, 'a')}}),
                    {std::string(PermissionReasons::kMaxReasonBytes, 'a'), ""},
                    nullptr},
        ReasonsCase{"TooLong",
                    Value(ValueMap{{"inputMonitoring",
                                    std::string(PermissionReasons::kMaxReasonBytes + 1, 'a')}}),
                    {},
                    "\"inputMonitoring\" is longer than 1024 bytes"},
        ReasonsCase{"NotText",
                    Value(ValueMap{{"accessibility", true}}),
                    {},
                    "\"accessibility\" must be a text"},
        ReasonsCase{"NotAMap", Value(ValueList{"a"}), {}, "not a map"}),
    [](const auto &info) { return std::string(info.param.name); });

// Bytes print in decimal; an empty report prints empty brackets.
TEST(Records, TextForms) {
  EXPECT_EQ((UsbHidReportEvent{{128, 0, 1}}).toString(), "UsbHidReportEvent{data: [128, 0, 1]}");
  EXPECT_EQ((UsbHidReportEvent{}).toString(), "UsbHidReportEvent{data: []}");
  // The initializer order is inputMonitoring, accessibilityTools, microphoneAccess, as the
  // expected text shows.
  EXPECT_EQ((MacosPermissionResult{true, false, true}).toString(),
            "MacosPermissionResult(inputMonitoring: true, accessibilityTools: false, "
            "microphoneAccess: true)");
}

} // namespace
} // namespace lorvo_native_tools
