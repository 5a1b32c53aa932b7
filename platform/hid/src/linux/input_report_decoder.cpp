#include "input_report_decoder.h"

namespace platform::hid_descriptor {
namespace {

constexpr std::uint32_t kMaxDecodedBits = 32;

} // namespace

std::int64_t extractBits(std::span<const std::uint8_t> data, std::uint32_t bitOffset,
                         std::uint32_t size, bool isSigned) {
  std::uint64_t bits = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t at = bitOffset + i;
    if ((data[at / 8] >> (at % 8)) & 1u) {
      bits |= std::uint64_t{1} << i;
    }
  }
  if (isSigned && size < 64 && (bits >> (size - 1)) & 1u) {
    bits |= ~std::uint64_t{0} << size;
  }
  return static_cast<std::int64_t>(bits);
}

InputReportDecoder::InputReportDecoder(ReportDescriptor descriptor)
    : descriptor_(std::move(descriptor)) {}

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
  const ReportLayout *layout = descriptor_.report(ReportKind::Input, reportId);
  if (layout == nullptr) {
    return Outcome::UnknownReport;
  }
  if (data.size() * 8 < layout->bitLength) {
    return Outcome::TooShort;
  }
  for (std::size_t index = 0; index < descriptor_.fields.size(); ++index) {
    const ReportField &field = descriptor_.fields[index];
    if (field.kind != ReportKind::Input || field.reportId != reportId || field.isConstant() ||
        field.reportSize > kMaxDecodedBits) {
      continue;
    }
    if (field.isVariable()) {
      decodeVariable(index, data, values);
    } else {
      decodeArray(index, data, values);
    }
  }
  return Outcome::Decoded;
}

void InputReportDecoder::decodeVariable(std::size_t fieldIndex, std::span<const std::uint8_t> data,
                                        std::vector<DecodedValue> &values) {
  const ReportField &field = descriptor_.fields[fieldIndex];
  const bool isSigned = field.logicalMinimum < 0;
  for (std::uint32_t i = 0; i < field.reportCount; ++i) {
    const std::optional<std::uint32_t> usage = field.usageOfValue(i);
    if (!usage) {
      continue;
    }
    const std::int64_t value =
        extractBits(data, field.bitOffset + i * field.reportSize, field.reportSize, isSigned);
    std::int64_t &last = lastValues_[{fieldIndex, i}];
    const bool changed = field.isRelative() ? value != 0 : value != last;
    last = value;
    if (changed) {
      values.push_back(DecodedValue{&field, *usage, value});
    }
  }
}

void InputReportDecoder::decodeArray(std::size_t fieldIndex, std::span<const std::uint8_t> data,
                                     std::vector<DecodedValue> &values) {
  const ReportField &field = descriptor_.fields[fieldIndex];
  const bool isSigned = field.logicalMinimum < 0;
  std::set<std::uint32_t> present;
  for (std::uint32_t i = 0; i < field.reportCount; ++i) {
    const std::int64_t slot =
        extractBits(data, field.bitOffset + i * field.reportSize, field.reportSize, isSigned);
    // A value outside the logical range, or a usage with id 0 ("no event" on the pages that
    // arrays use), says that the slot is empty.
    if (slot < field.logicalMinimum || slot > field.logicalMaximum) {
      continue;
    }
    const std::optional<std::uint32_t> usage =
        field.usageAt(static_cast<std::uint64_t>(slot - field.logicalMinimum));
    if (usage && (*usage & 0xFFFF) != 0) {
      present.insert(*usage);
    }
  }
  std::set<std::uint32_t> &last = lastArrayUsages_[fieldIndex];
  for (std::uint32_t usage : last) {
    if (!present.contains(usage)) {
      values.push_back(DecodedValue{&field, usage, 0});
    }
  }
  for (std::uint32_t usage : present) {
    if (!last.contains(usage)) {
      values.push_back(DecodedValue{&field, usage, 1});
    }
  }
  last = std::move(present);
}

} // namespace platform::hid_descriptor
