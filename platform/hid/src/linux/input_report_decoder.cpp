/*
 * Turns raw input reports into changed element values, using a plan built once from a parsed
 * descriptor. The constructor walks each input report layout, counts its values and throws above
 * kMaxValuesPerReport, then builds one Item per decodable field with running usage totals and
 * zeroed last values. decode strips the ID byte when the descriptor uses IDs, finds the plan
 * through the 256-entry reportIndex_ and checks the length. It then hands each item to
 * decodeVariable or decodeArray, which compare against the item's stored state and append only
 * changes. Plans and emitted values point into descriptor_, and copying is disabled.
 */
#include "input_report_decoder.h"

#include <algorithm>
#include <string>

namespace platform::hid_descriptor {
namespace {

constexpr std::uint32_t kMaxDecodedBits = 32;

// Counting and planning share this filter, so the total checked against kMaxValuesPerReport
// matches the items actually built: input fields of this ID, not constant, at most 32 bits wide.
bool isDecoded(const ReportField &field, std::uint8_t reportId) {
  return field.kind == ReportKind::Input && field.reportId == reportId && !field.isConstant() &&
         field.reportSize <= kMaxDecodedBits;
}

} // namespace

// Bits are taken one at a time, so a field may start at any bit and cross bytes. Example: offset
// 4, size 8 over bytes 0xAB 0xCD takes 0xA from the high half of 0xAB as bits 0-3 and 0xD from the
// low half of 0xCD as bits 4-7, giving 0xDA.
std::int64_t extractBits(std::span<const std::uint8_t> data, std::uint32_t bitOffset,
                         std::uint32_t size, bool isSigned) {
  std::uint64_t bits = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t at = bitOffset + i;
    if ((data[at / 8] >> (at % 8)) & 1u) {
      bits |= std::uint64_t{1} << i;
    }
  }
  // Every bit above the top bit is filled when that bit is set: a 4-bit 0b1110 becomes -2.
  if (isSigned && size < 64 && (bits >> (size - 1)) & 1u) {
    bits |= ~std::uint64_t{0} << size;
  }
  return static_cast<std::int64_t>(bits);
}

std::uint64_t valuesToDecode(const ReportDescriptor &descriptor, std::uint8_t reportId) {
  std::uint64_t count = 0;
  for (const ReportField &field : descriptor.fields) {
    if (isDecoded(field, reportId)) {
      count += field.reportCount;
    }
  }
  return count;
}

InputReportDecoder::InputReportDecoder(ReportDescriptor descriptor)
    : descriptor_(std::move(descriptor)) {
  // -1 marks IDs without an input report, which decode turns into UnknownReport; without report
  // IDs every field has ID 0, so at most entry 0 is set.
  reportIndex_.fill(-1);
  for (const ReportLayout &layout : descriptor_.reports) {
    if (layout.kind != ReportKind::Input) {
      continue;
    }
    const std::uint64_t values = valuesToDecode(descriptor_, layout.reportId);
    if (values > kMaxValuesPerReport) {
      const std::string report = descriptor_.usesReportIds
                                     ? "input report " + std::to_string(layout.reportId)
                                     : std::string("the input report");
      throw ReportDescriptorError("report descriptor: " + report + " has " +
                                  std::to_string(values) + " values to decode, more than the " +
                                  std::to_string(kMaxValuesPerReport) + " allowed");
    }
    Report plan;
    plan.layout = &layout;
    for (const ReportField &field : descriptor_.fields) {
      if (!isDecoded(field, layout.reportId)) {
        continue;
      }
      Item item;
      item.field = &field;
      // usageEnds holds running totals: ranges of 3 and 5 usages give {3, 8}.
      std::uint64_t end = 0;
      for (const UsageRange &range : field.usages) {
        end += range.count();
        item.usageEnds.push_back(end);
      }
      // Only variable items keep per-value history; an array item starts with an empty lastUsages,
      // so its first report announces every usage present.
      if (field.isVariable()) {
        item.lastValues.assign(field.reportCount, 0);
      }
      plan.items.push_back(std::move(item));
    }
    reportIndex_[layout.reportId] = static_cast<int>(reports_.size());
    reports_.push_back(std::move(plan));
  }
}

std::optional<std::uint32_t> InputReportDecoder::usageAt(const Item &item,
                                                         std::uint64_t index) const {
  // upper_bound finds the first range whose running total exceeds index. With ends {3, 8}, index 5
  // lands on position 1 with start 3, giving the second range's first usage plus 2; index 8 or
  // more gives nullopt.
  const auto range = std::upper_bound(item.usageEnds.begin(), item.usageEnds.end(), index);
  if (range == item.usageEnds.end()) {
    return std::nullopt;
  }
  const auto position = static_cast<std::size_t>(range - item.usageEnds.begin());
  const std::uint64_t start = position == 0 ? 0 : item.usageEnds[position - 1];
  return item.field->usages[position].first + static_cast<std::uint32_t>(index - start);
}

InputReportDecoder::Outcome InputReportDecoder::decode(std::span<const std::uint8_t> report,
                                                       std::vector<DecodedValue> &values) {
  if (report.empty()) {
    return Outcome::Empty;
  }
  std::uint8_t reportId = 0;
  std::span<const std::uint8_t> data = report;
  if (descriptor_.usesReportIds) {
    reportId = report[0];
    data = report.subspan(1);
  }
  const int index = reportIndex_[reportId];
  if (index < 0) {
    return Outcome::UnknownReport;
  }
  Report &plan = reports_[static_cast<std::size_t>(index)];
  // Compared in bits: a 12-bit layout needs 2 data bytes. Passing this check is what lets
  // extractBits read without bounds checks.
  if (data.size() * 8 < plan.layout->bitLength) {
    return Outcome::TooShort;
  }
  for (Item &item : plan.items) {
    if (item.field->isVariable()) {
      decodeVariable(item, data, values);
    } else {
      decodeArray(item, data, values);
    }
  }
  return Outcome::Decoded;
}

void InputReportDecoder::decodeVariable(Item &item, std::span<const std::uint8_t> data,
                                        std::vector<DecodedValue> &values) {
  const ReportField &field = *item.field;
  if (item.usageEnds.empty()) {
    return; // no usage: nothing to name the values by
  }
  const std::uint64_t usages = item.usageEnds.back();
  const bool isSigned = field.logicalMinimum < 0;
  for (std::uint32_t i = 0; i < field.reportCount; ++i) {
    // Values past the declared usages take the last one (the HID rule).
    const std::optional<std::uint32_t> usage =
        usageAt(item, std::min<std::uint64_t>(i, usages - 1));
    const std::int64_t value =
        extractBits(data, field.bitOffset + i * field.reportSize, field.reportSize, isSigned);
    std::int64_t &last = item.lastValues[i];
    // lastValues starts at 0, so an absolute value of 0 in the first report is not emitted; the
    // stored value is updated even when nothing is emitted.
    const bool changed = field.isRelative() ? value != 0 : value != last;
    last = value;
    if (changed) {
      values.push_back(DecodedValue{&field, *usage, value});
    }
  }
}

void InputReportDecoder::decodeArray(Item &item, std::span<const std::uint8_t> data,
                                     std::vector<DecodedValue> &values) {
  const ReportField &field = *item.field;
  const bool isSigned = field.logicalMinimum < 0;
  std::vector<std::uint32_t> present;
  present.reserve(field.reportCount);
  for (std::uint32_t i = 0; i < field.reportCount; ++i) {
    const std::int64_t slot =
        extractBits(data, field.bitOffset + i * field.reportSize, field.reportSize, isSigned);
    // A value outside the logical range, or a usage with id 0 ("no event" on the pages that
    // arrays use), says that the slot is empty.
    if (slot < field.logicalMinimum || slot > field.logicalMaximum) {
      continue;
    }
    const std::optional<std::uint32_t> usage =
        usageAt(item, static_cast<std::uint64_t>(slot - field.logicalMinimum));
    if (usage && (*usage & 0xFFFF) != 0) {
      present.push_back(*usage);
    }
  }
  // Sorting and removing duplicates lets both lists be binary-searched, and a usage held in two
  // slots counts once.
  std::sort(present.begin(), present.end());
  present.erase(std::unique(present.begin(), present.end()), present.end());
  const std::vector<std::uint32_t> &last = item.lastUsages;
  // Releases (0) are appended before presses (1), each in ascending usage order.
  for (std::uint32_t usage : last) {
    if (!std::binary_search(present.begin(), present.end(), usage)) {
      values.push_back(DecodedValue{&field, usage, 0});
    }
  }
  for (std::uint32_t usage : present) {
    if (!std::binary_search(last.begin(), last.end(), usage)) {
      values.push_back(DecodedValue{&field, usage, 1});
    }
  }
  item.lastUsages = std::move(present);
}

} // namespace platform::hid_descriptor
