#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::hid_descriptor {

// A report descriptor that cannot be used: truncated, of a form the HID standard does not allow,
// or beyond the limits below. The message says what and at which byte offset.
class ReportDescriptorError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Limits of what the parser accepts. The kernel hands out descriptors of at most 4096 bytes; the
// other limits keep one report within what a hidraw read can return.
constexpr std::size_t kMaxDescriptorSize = 4096;
constexpr std::uint32_t kMaxReportSizeBits = 256; // bits of one value
constexpr std::uint32_t kMaxReportCount = 12288;  // values of one main item
constexpr std::size_t kMaxReportBytes = 16384;    // bytes of one report, its ID excluded
constexpr int kMaxCollectionDepth = 32;
constexpr int kMaxGlobalStackDepth = 16;

enum class ReportKind { Input, Output, Feature };

// Usages of a main item in declaration order; a range counts every usage between its ends.
// Usages are extended: usage page in the upper 16 bits, usage id in the lower.
struct UsageRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t count() const { return std::uint64_t{last} - first + 1; }
};

// One Input, Output or Feature main item: `reportCount` values of `reportSize` bits each,
// starting `bitOffset` bits after the report ID byte (or the start of the report when the
// descriptor uses no report IDs).
struct ReportField {
  ReportKind kind = ReportKind::Input;
  std::uint8_t reportId = 0; // 0: the descriptor uses no report IDs
  std::uint32_t bitOffset = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t flags = 0; // the main item's data: bit 0 constant, 1 variable, 2 relative, ...
  std::vector<UsageRange> usages;
  std::int64_t logicalMinimum = 0;
  std::int64_t logicalMaximum = 0;
  std::int64_t physicalMinimum = 0;
  std::int64_t physicalMaximum = 0;
  std::uint32_t unit = 0;
  std::uint32_t unitExponent = 0;

  bool isConstant() const { return (flags & 0x01) != 0; }
  bool isVariable() const { return (flags & 0x02) != 0; }
  bool isRelative() const { return (flags & 0x04) != 0; }
  // The number of usages the item declares.
  std::uint64_t usageCount() const;
  // The usage at `index` in declaration order; nullopt past the end.
  std::optional<std::uint32_t> usageAt(std::uint64_t index) const;
  // The usage of value `index` of a variable item: the usage at that index, or the last usage
  // when the item declares fewer usages than values (the HID rule).
  std::optional<std::uint32_t> usageOfValue(std::uint32_t index) const;
};

// The layout of one report: its kind, ID and length.
struct ReportLayout {
  ReportKind kind = ReportKind::Input;
  std::uint8_t reportId = 0;
  std::uint32_t bitLength = 0;
  // Bytes of the report as the device sends it, the ID byte included when there is one.
  std::size_t byteLength(bool usesReportIds) const {
    return (bitLength + 7) / 8 + (usesReportIds ? 1 : 0);
  }
};

struct ReportDescriptor {
  std::vector<ReportField> fields;
  std::vector<ReportLayout> reports;
  bool usesReportIds = false;
  // The usage page and usage of the first application collection; 0 when there is none.
  std::uint32_t primaryUsagePage = 0;
  std::uint32_t primaryUsage = 0;

  const ReportLayout *report(ReportKind kind, std::uint8_t reportId) const;
  // The longest report of `kind`, in bytes as the device sends it; 0 when there is none.
  std::size_t maxReportBytes(ReportKind kind) const;
};

// Parses a HID report descriptor: main, global and local items (long items are skipped),
// report IDs, usage ranges and extended usages, logical and physical ranges, units, push and
// pop. Throws ReportDescriptorError for a malformed descriptor; never reads outside `bytes`.
ReportDescriptor parseReportDescriptor(std::span<const std::uint8_t> bytes);

} // namespace platform::hid_descriptor
