/*
 * Tests the report descriptor parser and the input report decoder on the four test device
 * descriptors and on hand-written byte sequences. Parsed layouts are checked for report IDs,
 * primary usage, per-report byte lengths and fields staying inside their reports. Malformed
 * descriptors must raise ReportDescriptorError, whose text starts with "report descriptor: " and
 * names the fault. Decoding tests feed reports in order to one decoder, which emits only changed
 * values and relative values that are not 0. Cost tests separate what the parser accepts from what
 * the decoder takes on per report, and extractBits is checked for bit order and sign.
 */
#include "descriptor_files.h"
#include "input_report_decoder.h"
#include "report_descriptor.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace platform::hid_descriptor;
using Bytes = std::vector<std::uint8_t>;

// Packs a usage page into the high 16 bits and a usage ID into the low 16, the form in which
// parsed fields and decoded values are compared: usage(0x07, 0xE0) is 0x000700E0.
constexpr std::uint32_t usage(std::uint32_t page, std::uint32_t id) {
  return (page << 16) | id;
}

// One expected report: its kind, its ID (0 when the descriptor has no report IDs) and its length
// in bytes.
struct Layout {
  ReportKind kind;
  std::uint8_t reportId;
  std::size_t bytes; // as the device sends it, the ID included
};

// What one device's descriptor file must parse to; maxInput and maxOutput are the longest report
// of each kind in bytes, and 0 when the kind is absent, as for the mouse's output.
struct DeviceCase {
  const char *file;
  bool usesReportIds;
  std::uint32_t primaryUsagePage;
  std::uint32_t primaryUsage;
  std::vector<Layout> reports;
  std::size_t maxInput;
  std::size_t maxOutput;
};

class CommonDevices : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(CommonDevices, ParseToTheirReportLayouts) {
  const DeviceCase &device = GetParam();
  const ReportDescriptor descriptor = parseReportDescriptor(hid_test::readHexFile(device.file));
  EXPECT_EQ(descriptor.usesReportIds, device.usesReportIds);
  EXPECT_EQ(descriptor.primaryUsagePage, device.primaryUsagePage);
  EXPECT_EQ(descriptor.primaryUsage, device.primaryUsage);
  // Equal counts plus a successful lookup of each expected report mean the parsed reports are
  // exactly these, as long as no expected report is listed twice.
  ASSERT_EQ(descriptor.reports.size(), device.reports.size());
  for (const Layout &expected : device.reports) {
    const ReportLayout *layout = descriptor.report(expected.kind, expected.reportId);
    ASSERT_NE(layout, nullptr) << "report " << int(expected.reportId);
    // byteLength counts the ID byte only when the descriptor uses IDs: the headset's one data byte
    // makes 2-byte reports.
    EXPECT_EQ(layout->byteLength(descriptor.usesReportIds), expected.bytes)
        << "report " << int(expected.reportId);
  }
  EXPECT_EQ(descriptor.maxReportBytes(ReportKind::Input), device.maxInput);
  EXPECT_EQ(descriptor.maxReportBytes(ReportKind::Output), device.maxOutput);
  // None of the four devices describes a feature report, so the longest one is 0.
  EXPECT_EQ(descriptor.maxReportBytes(ReportKind::Feature), 0u);
  // Every field lies inside its report.
  for (const ReportField &field : descriptor.fields) {
    const ReportLayout *layout = descriptor.report(field.kind, field.reportId);
    ASSERT_NE(layout, nullptr);
    EXPECT_LE(field.bitOffset + field.reportSize * field.reportCount, layout->bitLength);
  }
}

// Covers descriptors without report IDs (keyboard, mouse), several IDs in one descriptor (headset)
// and a vendor usage page 0xFFA0 with 9-byte input and output reports (dictation microphone).
INSTANTIATE_TEST_SUITE_P(
    Descriptors, CommonDevices,
    ::testing::Values(DeviceCase{"keyboard.hex",
                                 false,
                                 0x01,
                                 0x06,
                                 {{ReportKind::Input, 0, 8}, {ReportKind::Output, 0, 1}},
                                 8,
                                 1},
                      DeviceCase{"mouse.hex", false, 0x01, 0x02, {{ReportKind::Input, 0, 4}}, 4, 0},
                      DeviceCase{"headset.hex",
                                 true,
                                 0x0C,
                                 0x01,
                                 {{ReportKind::Input, 1, 2},
                                  {ReportKind::Input, 2, 2},
                                  {ReportKind::Output, 3, 2}},
                                 2,
                                 2},
                      DeviceCase{"dictation_microphone.hex",
                                 true,
                                 0xFFA0,
                                 0x01,
                                 {{ReportKind::Input, 0x80, 9}, {ReportKind::Output, 2, 9}},
                                 9,
                                 9}),
    [](const auto &info) {
      // Names each case by its file up to the first dot, so dictation_microphone.hex runs as
      // dictation_microphone.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(ReportDescriptor, KeepsRangesLogicalRangesAndFlags) {
  const ReportDescriptor keyboard = parseReportDescriptor(hid_test::readHexFile("keyboard.hex"));
  ASSERT_EQ(keyboard.fields.size(), 5u);
  // Field 0 is the modifier byte: eight variable one-bit values named by the range 0xE0 to 0xE7,
  // so value 7 takes the last usage of the range.
  const ReportField &modifiers = keyboard.fields[0];
  EXPECT_EQ(modifiers.usageCount(), 8u);
  EXPECT_EQ(modifiers.usageOfValue(0), usage(0x07, 0xE0));
  EXPECT_EQ(modifiers.usageOfValue(7), usage(0x07, 0xE7));
  EXPECT_TRUE(modifiers.isVariable());
  // Field 4 is the key array: six 8-bit slots after the modifier and reserved bytes, hence bit
  // offset 16 and 16 + 48 = 64 bits in all; usageAt maps an index to a usage and gives none above
  // the logical maximum of 101.
  const ReportField &keys = keyboard.fields[4];
  EXPECT_FALSE(keys.isVariable());
  EXPECT_EQ(keys.bitOffset, 16u);
  EXPECT_EQ(keys.reportCount, 6u);
  EXPECT_EQ(keys.logicalMaximum, 101);
  EXPECT_EQ(keys.usageAt(101), usage(0x07, 101));
  EXPECT_EQ(keys.usageAt(102), std::nullopt);

  const ReportDescriptor mouse = parseReportDescriptor(hid_test::readHexFile("mouse.hex"));
  // The last field holds the relative axes, signed from -127 to 127, and its value index 2 is
  // named by usage 0x38.
  const ReportField &axes = mouse.fields.back();
  EXPECT_EQ(axes.logicalMinimum, -127);
  EXPECT_EQ(axes.logicalMaximum, 127);
  EXPECT_TRUE(axes.isRelative());
  EXPECT_EQ(axes.usageOfValue(2), usage(0x01, 0x38));

  // 0x26 0xFF 0x00 after a minimum of 0 reads as 255, not as -1.
  const ReportDescriptor microphone =
      parseReportDescriptor(hid_test::readHexFile("dictation_microphone.hex"));
  EXPECT_EQ(microphone.fields.front().logicalMaximum, 255);
  EXPECT_EQ(microphone.fields.front().usageOfValue(5), usage(0xFFA0, 0x02));
}

TEST(ReportDescriptor, ExtendedUsagesAndPushPop) {
  const Bytes descriptor = {
      0x05, 0x01,                   // Usage Page (Generic Desktop)
      0x09, 0x05,                   // Usage (Game Pad)
      0xA1, 0x01,                   // Collection (Application)
      0xA4,                         //   Push
      0x05, 0x09,                   //   Usage Page (Button)
      0x0B, 0x30, 0x00, 0x01, 0x00, //   Usage (Generic Desktop: X), extended
      0x09, 0x02,                   //   Usage (Button 2)
      0x15, 0x00, 0x25, 0x01, 0x75,
      0x01, 0x95, 0x02, 0x81, 0x02, //   Input (Data, Variable, Absolute)
      0xB4,                         //   Pop: back to Generic Desktop, size 1, count 2
      0x09, 0x31,                   //   Usage (Y)
      0x95, 0x06, 0x81, 0x03,       //   Input (Constant)
      0xC0,
  };
  const ReportDescriptor parsed = parseReportDescriptor(descriptor);
  // Only the data item makes a field; the constant item is padding and yields none.
  ASSERT_EQ(parsed.fields.size(), 1u);
  // The extended usage carries its own page in its upper two little-endian data bytes, 0x00010030,
  // so it stays on Generic Desktop although Usage Page (Button) is in effect.
  EXPECT_EQ(parsed.fields[0].usageOfValue(0), usage(0x01, 0x30));
  // A one-byte usage takes the page in effect, Button.
  EXPECT_EQ(parsed.fields[0].usageOfValue(1), usage(0x09, 0x02));
  // Pop restores the state from before Push, which has no Report Size: the constant item
  // after it adds no bits.
  ASSERT_EQ(parsed.reports.size(), 1u);
  EXPECT_EQ(parsed.reports.front().bitLength, 2u);
}

// Concatenates pattern `times` times; the TooDeep case uses it to open one Collection more than
// kMaxCollectionDepth allows.
Bytes repeat(const Bytes &pattern, int times) {
  Bytes bytes;
  for (int i = 0; i < times; ++i) {
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  }
  return bytes;
}

// A malformed descriptor: name becomes the test's name, and message is a fragment that the error
// text must contain.
struct MalformedCase {
  const char *name;
  Bytes bytes;
  const char *message;
};

class MalformedDescriptors : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescriptors, AreRefusedWithAClearError) {
  const MalformedCase &test = GetParam();
  // FAIL returns from the test body, so an accepted descriptor fails once; an exception other than
  // ReportDescriptorError is not caught here and gtest fails the test on it.
  try {
    parseReportDescriptor(test.bytes);
    FAIL() << "accepted";
  } catch (const ReportDescriptorError &error) {
    EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos) << error.what();
    // Every parser error begins with this prefix, checked with rfind at position 0.
    EXPECT_EQ(std::string(error.what()).rfind("report descriptor: ", 0), 0u) << error.what();
  }
}

// Multi-byte item data is little-endian: 0x76 0x01 0x01 is Report Size 0x0101 = 257, and 0x96 0x01
// 0x30 is Report Count 0x3001 = 12289. ReportTooLong asks for 256 bits times 12288 values, which
// is within each item limit but far past the report length limit. TruncatedItem fails at byte 2,
// the 0x09 Usage prefix whose one data byte is missing.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, MalformedDescriptors,
    ::testing::Values(
        MalformedCase{"Empty", {}, "empty"},
        MalformedCase{"TooLarge", Bytes(kMaxDescriptorSize + 1, 0xC0), "more than the 4096"},
        MalformedCase{"TruncatedItem", {0x05, 0x01, 0x09}, "runs past the end at byte 2"},
        MalformedCase{"TruncatedFourByteItem", {0x27, 0xFF, 0xFF}, "4 data bytes runs past"},
        MalformedCase{"TruncatedLongItem", {0xFE, 0x05, 0x10, 0x01}, "long item of 5"},
        MalformedCase{"LongItemWithoutHeader", {0xFE}, "long item header"},
        MalformedCase{"ReservedItemType", {0x0D, 0x00}, "reserved item type"},
        MalformedCase{"ReservedGlobalTag", {0xC5, 0x00}, "reserved global item tag 12"},
        MalformedCase{"EndWithoutCollection", {0xC0}, "End Collection without"},
        MalformedCase{"UnclosedCollection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}, "not closed"},
        MalformedCase{"TooDeep", repeat({0xA1, 0x00}, kMaxCollectionDepth + 1), "nested deeper"},
        MalformedCase{"ReportIdZero", {0x85, 0x00}, "Report ID 0 outside"},
        MalformedCase{"ReportIdAfterData",
                      {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01},
                      "Report ID after data items"},
        MalformedCase{"ReportSizeTooLarge", {0x76, 0x01, 0x01}, "Report Size 257"},
        MalformedCase{"ReportCountTooLarge", {0x96, 0x01, 0x30}, "Report Count 12289"},
        MalformedCase{"ReportTooLong",
                      {0x76, 0x00, 0x01, 0x96, 0x00, 0x30, 0x81, 0x02},
                      "report longer than 16384"},
        MalformedCase{"PopWithoutPush", {0xB4}, "Pop without Push"},
        MalformedCase{"PushTooDeep", Bytes(kMaxGlobalStackDepth + 1, 0xA4), "Push deeper"},
        MalformedCase{"MaximumWithoutMinimum", {0x29, 0x05}, "Usage Maximum without"},
        MalformedCase{"MaximumBelowMinimum", {0x19, 0x05, 0x29, 0x01}, "below Usage Minimum"},
        MalformedCase{"MinimumWithoutMaximum",
                      {0x19, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02},
                      "Usage Minimum without Usage Maximum"},
        MalformedCase{"RangeOverTwoPages",
                      {0x1B, 0x01, 0x00, 0x09, 0x00, 0x2B, 0x05, 0x00, 0x07, 0x00},
                      "spans two usage pages"},
        MalformedCase{"NestedDelimiter", {0xA9, 0x01, 0xA9, 0x01}, "nested delimiter"},
        MalformedCase{"MainItemInDelimiter",
                      {0xA9, 0x01, 0x09, 0x01, 0x81, 0x02},
                      "main item inside a delimiter"},
        MalformedCase{"UsagePageTooWide", {0x07, 0x00, 0x00, 0x01, 0x00}, "larger than 16 bits"}),
    [](const auto &info) { return std::string(info.param.name); });

// The report path of each device: report bytes in, the element values a HID manager reports.
struct ReportStep {
  // The report as the device sends it, with its ID byte first when the descriptor uses report IDs.
  Bytes report;
  // Decoded, TooShort, Empty or UnknownReport; in these cases only Decoded steps yield values.
  InputReportDecoder::Outcome outcome;
  std::vector<std::tuple<std::uint32_t, std::int64_t>> values; // (usage, value) in order
};

// A device's descriptor file and the reports fed to one decoder in order; each step's expected
// values depend on the steps before it.
struct DecodeCase {
  const char *name;
  const char *file;
  std::vector<ReportStep> steps;
};

class InputReports : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(InputReports, DecodeToChangedElementValues) {
  const DecodeCase &test = GetParam();
  // One decoder serves all steps because it keeps the last values and reports only changes, as the
  // repeated keyboard report that yields nothing shows.
  InputReportDecoder decoder(parseReportDescriptor(hid_test::readHexFile(test.file)));
  for (std::size_t step = 0; step < test.steps.size(); ++step) {
    const ReportStep &expected = test.steps[step];
    std::vector<DecodedValue> values;
    // values is fresh for each step, so only this report's output is compared, in the order the
    // decoder gives it.
    EXPECT_EQ(decoder.decode(expected.report, values), expected.outcome) << "step " << step;
    std::vector<std::tuple<std::uint32_t, std::int64_t>> got;
    for (const DecodedValue &value : values) {
      got.emplace_back(value.usage, value.value);
    }
    EXPECT_EQ(got, expected.values) << "step " << step;
  }
}

using Outcome = InputReportDecoder::Outcome;

// Worked bits: the keyboard's 0x02 is bit 1 of the modifier range from 0xE0, so 0xE1, and slot
// value 0x66 is 102, above the logical maximum of 101. The mouse's 0xFB is -5 as a signed axis;
// its second report repeats X = 5 while the held button stays silent. 0xF8 clears the three button
// bits, and its high five bits are padding. The microphone's input report 0x80 needs all nine
// bytes, and ID 2 belongs to its output report.
INSTANTIATE_TEST_SUITE_P(
    Devices, InputReports,
    ::testing::Values(
        DecodeCase{
            "KeyboardShiftA",
            "keyboard.hex",
            {
                {{0x02, 0, 0x04, 0, 0, 0, 0, 0},
                 Outcome::Decoded,
                 {{usage(0x07, 0xE1), 1}, {usage(0x07, 0x04), 1}}},
                // Unchanged: nothing; then 'b' joins, shift stays.
                {{0x02, 0, 0x04, 0, 0, 0, 0, 0}, Outcome::Decoded, {}},
                {{0x02, 0, 0x04, 0x05, 0, 0, 0, 0}, Outcome::Decoded, {{usage(0x07, 0x05), 1}}},
                {{0, 0, 0, 0, 0, 0, 0, 0},
                 Outcome::Decoded,
                 {{usage(0x07, 0xE1), 0}, {usage(0x07, 0x04), 0}, {usage(0x07, 0x05), 0}}},
                {{0x02, 0, 0x04}, Outcome::TooShort, {}},
                {{}, Outcome::Empty, {}},
                // An index past the logical maximum is an empty slot.
                {{0, 0, 0x66, 0, 0, 0, 0, 0}, Outcome::Decoded, {}},
            }},
        DecodeCase{"MouseMovesAndClicks",
                   "mouse.hex",
                   {
                       {{0x01, 0x05, 0xFB, 0x00},
                        Outcome::Decoded,
                        {{usage(0x09, 1), 1}, {usage(0x01, 0x30), 5}, {usage(0x01, 0x31), -5}}},
                       // Relative values are reported again whenever they are not 0.
                       {{0x01, 0x05, 0x00, 0xFF},
                        Outcome::Decoded,
                        {{usage(0x01, 0x30), 5}, {usage(0x01, 0x38), -1}}},
                       // Padding bits are not values.
                       {{0xF8, 0x00, 0x00, 0x00}, Outcome::Decoded, {{usage(0x09, 1), 0}}},
                       // Extra bytes past the layout are ignored.
                       {{0x04, 0x00, 0x00, 0x00, 0x99}, Outcome::Decoded, {{usage(0x09, 3), 1}}},
                   }},
        DecodeCase{
            "HeadsetButtons",
            "headset.hex",
            {
                {{0x02, 0x01}, Outcome::Decoded, {{usage(0x0B, 0x20), 1}}},
                {{0x01, 0x04}, Outcome::Decoded, {{usage(0x0C, 0xE2), 1}}},
                {{0x02, 0x02}, Outcome::Decoded, {{usage(0x0B, 0x20), 0}, {usage(0x0B, 0x2F), 1}}},
                // Report 3 is an output report, 9 is not described at all.
                {{0x03, 0x01}, Outcome::UnknownReport, {}},
                {{0x09, 0x01}, Outcome::UnknownReport, {}},
                {{0x01}, Outcome::TooShort, {}},
            }},
        DecodeCase{
            "DictationMicrophoneRecordButton",
            "dictation_microphone.hex",
            {
                {{0x80, 0, 0, 0, 0, 0, 0, 0x00, 0x01}, Outcome::Decoded, {{usage(0x09, 9), 1}}},
                {{0x80, 0x07, 0, 0, 0, 0, 0, 0x80, 0x00},
                 Outcome::Decoded,
                 {{usage(0xFFA0, 0x02), 7}, {usage(0x09, 8), 1}, {usage(0x09, 9), 0}}},
                {{0x80, 0x07, 0, 0, 0, 0, 0, 0x80}, Outcome::TooShort, {}},
                {{0x02, 0, 0, 0, 0, 0, 0x10, 0, 0}, Outcome::UnknownReport, {}},
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InputReports, UsagesSpreadOverSeveralRangesNameTheirValues) {
  // Eight one-bit buttons are named by six usages (1, 2, 3, 10, 20, 21), followed by two 8-bit
  // array slots with logical range 1 to 3 over the usages 1, 2 and 7; without a report ID the
  // report is 1 + 2 bytes.
  const Bytes descriptor = {
      0x05, 0x09,             // Usage Page (Button)
      0x19, 0x01, 0x29, 0x03, // Usage Minimum (1), Usage Maximum (3)
      0x09, 0x0A,             // Usage (10)
      0x19, 0x14, 0x29, 0x15, // Usage Minimum (20), Usage Maximum (21)
      0x15, 0x00, 0x25, 0x01, 0x75,
      0x01, 0x95, 0x08, 0x81, 0x02, // Input (Data, Variable): eight buttons over six usages
      0x19, 0x01, 0x29, 0x02,       // Usage Minimum (1), Usage Maximum (2)
      0x09, 0x07,                   // Usage (7)
      0x15, 0x01, 0x25, 0x03, 0x75,
      0x08, 0x95, 0x02, 0x81, 0x00, // Input (Data, Array): two slots of indexes 1 to 3
  };
  InputReportDecoder decoder(parseReportDescriptor(descriptor));
  std::vector<DecodedValue> values;
  // 0xFF presses all eight buttons; slot bytes 3 and 2 are array indexes, and subtracting the
  // logical minimum 1 gives list positions 2 and 1, which are usages 7 and 2.
  ASSERT_EQ(decoder.decode(Bytes{0xFF, 0x03, 0x02}, values), InputReportDecoder::Outcome::Decoded);
  std::vector<std::tuple<std::uint32_t, std::int64_t>> got;
  for (const DecodedValue &value : values) {
    got.emplace_back(value.usage, value.value);
  }
  // The two values past the six usages take the last one; the array's 3 is its third usage, 7.
  EXPECT_EQ(got, (std::vector<std::tuple<std::uint32_t, std::int64_t>>{
                     {usage(0x09, 1), 1},
                     {usage(0x09, 2), 1},
                     {usage(0x09, 3), 1},
                     {usage(0x09, 10), 1},
                     {usage(0x09, 20), 1},
                     {usage(0x09, 21), 1},
                     {usage(0x09, 21), 1},
                     {usage(0x09, 21), 1},
                     {usage(0x09, 2), 1},
                     {usage(0x09, 7), 1},
                 }));
}

// A descriptor with `items` input items of `count` one-bit values each, in report `reportId` (0:
// no report IDs), every item naming its values by `ranges` usage ranges.
Bytes inputItems(int items, std::uint16_t count, std::uint8_t flags, int ranges = 1,
                 std::uint8_t reportId = 0) {
  // Usage Page (Button), Logical Minimum 0, Logical Maximum 1 and Report Size 1, so every value is
  // one bit.
  Bytes bytes = {0x05, 0x09, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01};
  if (reportId != 0) {
    // The parser refuses Report ID 0, so 0 here means the descriptor gets no ID item.
    bytes.insert(bytes.end(), {0x85, reportId});
  }
  // Report Count as a two-byte item, low byte first, so counts above 255 can be asked for.
  bytes.insert(bytes.end(),
               {0x96, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)});
  for (int item = 0; item < items; ++item) {
    for (int range = 0; range < ranges; ++range) {
      // Each range repeats usages 1 to 2: extra ranges lengthen the descriptor without adding bits
      // to the report.
      bytes.insert(bytes.end(), {0x19, 0x01, 0x29, 0x02});
    }
    // The Input item's flags byte: 0x01 constant padding, 0x02 variable data, 0x00 array data.
    bytes.insert(bytes.end(), {0x81, flags});
  }
  return bytes;
}

// Appends second to a copy of first, putting two sets of items in one descriptor.
Bytes joined(Bytes first, const Bytes &second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A descriptor the parser accepts, and the decoder's verdict on it: refusal is a fragment of the
// expected error, or nullptr when decoding must succeed.
struct CostCase {
  const char *name;
  Bytes descriptor;
  const char *refusal; // nullptr: decoded
};

class DecodingCost : public ::testing::TestWithParam<CostCase> {};

TEST_P(DecodingCost, IsBoundedPerReport) {
  const CostCase &test = GetParam();
  // The parser takes every one of these: the device stays listed with its report sizes.
  ReportDescriptor parsed = parseReportDescriptor(test.descriptor);
  if (test.refusal == nullptr) {
    InputReportDecoder decoder(std::move(parsed));
    // The longest input report, filled with 0xFF so that every one-bit value reads 1.
    const std::size_t length = decoder.descriptor().maxReportBytes(ReportKind::Input);
    std::vector<DecodedValue> values;
    Bytes report(length, 0xFF);
    if (decoder.descriptor().usesReportIds) {
      // With report IDs the first byte must name a described report, or decode would answer
      // UnknownReport.
      report[0] = decoder.descriptor().reports.front().reportId;
    }
    EXPECT_EQ(decoder.decode(report, values), InputReportDecoder::Outcome::Decoded);
    // The number of values produced stays bounded by twice the per-report budget.
    EXPECT_LE(values.size(), 2 * kMaxValuesPerReport);
    return;
  }
  try {
    // The budget is enforced when the decoder is built from the descriptor, before any report
    // arrives.
    InputReportDecoder decoder(std::move(parsed));
    FAIL() << "decoded";
  } catch (const ReportDescriptorError &error) {
    EXPECT_NE(std::string(error.what()).find(test.refusal), std::string::npos) << error.what();
  }
}

// With a budget of 256, as the messages show, one item of 256 variables is taken and 257 are
// refused. Two array items of 150 slots add up to 300 in one report, while two reports of 200 each
// stay within their own budgets. 12000 constant padding bits cost nothing beside 8 variables. The
// last descriptor is 8 + 3 + 1020 * 4 + 2 = 4093 bytes, which the parser accepts, yet its 12288
// values are refused.
INSTANTIATE_TEST_SUITE_P(
    Decoder, DecodingCost,
    ::testing::Values(
        CostCase{"AtTheBudget", inputItems(1, kMaxValuesPerReport, 0x02), nullptr},
        CostCase{"PastTheBudget", inputItems(1, kMaxValuesPerReport + 1, 0x02),
                 "the input report has 257 values to decode, more than the 256 allowed"},
        CostCase{"ItemsOfOneReportAddUp", inputItems(2, 150, 0x00), "has 300 values"},
        CostCase{"EachReportHasItsOwnBudget",
                 joined(inputItems(1, 200, 0x02, 1, 1), inputItems(1, 200, 0x02, 1, 2)), nullptr},
        CostCase{"PaddingIsNotDecoded", joined(inputItems(1, 12000, 0x01), inputItems(1, 8, 0x02)),
                 nullptr},
        // A descriptor of the largest size a device may have, whose one item of 12288 values
        // names them by a thousand usage ranges.
        CostCase{"TheCostliestDescriptorTheParserTakes", inputItems(1, 12288, 0x02, 1020),
                 "has 12288 values"}),
    [](const auto &info) { return std::string(info.param.name); });

// Bits are read least significant first across bytes, so data forms 0x07A0. From bit 5, six bits
// give (0x07A0 >> 5) & 0x3F = 61 = 0b111101; taking the sign from the top bit gives 61 - 64 = -3.
// Thirty-two set bits are 0xFFFFFFFF unsigned and -1 signed.
TEST(ExtractBits, ReadsLeastSignificantBitFirstAcrossBytes) {
  const Bytes data = {0b1010'0000, 0b0000'0111};
  EXPECT_EQ(extractBits(data, 5, 6, false), 0b111101);
  EXPECT_EQ(extractBits(data, 5, 6, true), -3);
  EXPECT_EQ(extractBits(data, 0, 16, false), 0x07A0);
  const Bytes wide = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(extractBits(wide, 0, 32, false), 0xFFFFFFFFll);
  EXPECT_EQ(extractBits(wide, 0, 32, true), -1);
}

} // namespace
