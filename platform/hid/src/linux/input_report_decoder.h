#pragma once

#include "report_descriptor.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::hid_descriptor {

// The most values that one input report may ask the decoder to read. Reading a value costs a
// bounded amount of work (at most 32 bits, a search among the item's usage ranges), so this
// bounds the time one report takes to decode and the number of element values it can give
// (twice this for array items, which report the usages that leave and those that enter).
constexpr std::uint64_t kMaxValuesPerReport = 256;

// One element value that an input report changed.
struct DecodedValue {
  const ReportField *field = nullptr; // owned by the decoder's descriptor
  std::uint32_t usage = 0;            // extended: usage page in the upper 16 bits
  std::int64_t value = 0;
};

// Turns the input reports of one device into element values, the way a HID manager reports
// them: an absolute value when it changes, a relative value whenever it is not 0, and for
// array items (keyboards, button lists) 1 when a usage appears in the array and 0 when it
// leaves it. Values wider than 32 bits (vendor byte blocks) and constant items (padding) are
// not decoded. Keeps the last values of the device; one decoder per open device.
class InputReportDecoder {
public:
  enum class Outcome {
    Decoded,
    Empty,         // a report without bytes
    UnknownReport, // the descriptor has no input report with this ID
    TooShort,      // fewer bytes than the report's layout
  };

  // Throws ReportDescriptorError when an input report has more than kMaxValuesPerReport
  // values to decode.
  explicit InputReportDecoder(ReportDescriptor descriptor);
  InputReportDecoder(const InputReportDecoder &) = delete;
  InputReportDecoder &operator=(const InputReportDecoder &) = delete;

  const ReportDescriptor &descriptor() const { return descriptor_; }

  // Appends the values that `report` (as read from the device, its ID byte first when the
  // descriptor uses report IDs) changes to `values`. Bytes past the layout are ignored.
  Outcome decode(std::span<const std::uint8_t> report, std::vector<DecodedValue> &values);

private:
  // A decoded item: where its usages are found and what it last held.
  struct Item {
    const ReportField *field = nullptr;
    // ends[k]: the number of usages in the item's ranges 0 to k, for a binary search.
    std::vector<std::uint64_t> usageEnds;
    std::vector<std::int64_t> lastValues;  // variable items: one per value
    std::vector<std::uint32_t> lastUsages; // array items: the usages present, sorted
  };
  struct Report {
    const ReportLayout *layout = nullptr;
    std::vector<Item> items;
  };

  std::optional<std::uint32_t> usageAt(const Item &item, std::uint64_t index) const;
  void decodeVariable(Item &item, std::span<const std::uint8_t> data,
                      std::vector<DecodedValue> &values);
  void decodeArray(Item &item, std::span<const std::uint8_t> data,
                   std::vector<DecodedValue> &values);

  ReportDescriptor descriptor_;
  std::vector<Report> reports_;
  // The index in reports_ of each input report ID, -1 for an ID without input report.
  std::array<int, 256> reportIndex_{};
};

// The number of values the decoder reads for input report `reportId` of `descriptor`.
std::uint64_t valuesToDecode(const ReportDescriptor &descriptor, std::uint8_t reportId);

// `size` bits (1 to 32) at `bitOffset` of `data`, least significant bit first, sign-extended
// when `isSigned`. The caller checks that the bits lie within `data`.
std::int64_t extractBits(std::span<const std::uint8_t> data, std::uint32_t bitOffset,
                         std::uint32_t size, bool isSigned);

} // namespace platform::hid_descriptor
