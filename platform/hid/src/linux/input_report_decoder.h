#pragma once

#include "report_descriptor.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace platform::hid_descriptor {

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

  explicit InputReportDecoder(ReportDescriptor descriptor);
  InputReportDecoder(const InputReportDecoder &) = delete;
  InputReportDecoder &operator=(const InputReportDecoder &) = delete;

  const ReportDescriptor &descriptor() const { return descriptor_; }

  // Appends the values that `report` (as read from the device, its ID byte first when the
  // descriptor uses report IDs) changes to `values`. Bytes past the layout are ignored.
  Outcome decode(std::span<const std::uint8_t> report, std::vector<DecodedValue> &values);

private:
  void decodeVariable(std::size_t fieldIndex, std::span<const std::uint8_t> data,
                      std::vector<DecodedValue> &values);
  void decodeArray(std::size_t fieldIndex, std::span<const std::uint8_t> data,
                   std::vector<DecodedValue> &values);

  ReportDescriptor descriptor_;
  // Last value per (field, value index) of variable items, and the usages present per array.
  std::map<std::pair<std::size_t, std::uint32_t>, std::int64_t> lastValues_;
  std::map<std::size_t, std::set<std::uint32_t>> lastArrayUsages_;
};

// `size` bits (1 to 32) at `bitOffset` of `data`, least significant bit first, sign-extended
// when `isSigned`. The caller checks that the bits lie within `data`.
std::int64_t extractBits(std::span<const std::uint8_t> data, std::uint32_t bitOffset,
                         std::uint32_t size, bool isSigned);

} // namespace platform::hid_descriptor
