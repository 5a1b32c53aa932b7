/*
 * Parses a HID report descriptor byte stream into fields and per-report bit layouts. Parser walks
 * the items in order and splits each short item prefix into data size, type and tag. Global items
 * update GlobalState, which Push saves and Pop restores. Local items collect usages in LocalState,
 * and each main item consumes both: an Input, Output or Feature item becomes a ReportField placed
 * at the next free bit of its (kind, report ID) report, and local state is then cleared while
 * global state persists. Malformed or oversized input throws ReportDescriptorError naming the byte
 * offset of the item at fault.
 */
#include "report_descriptor.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace platform::hid_descriptor {
namespace {

// Item types and tags of the short item prefix (type in bits 2-3, tag in bits 4-7).
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

enum MainTag : std::uint8_t {
  kInput = 0x8,
  kOutput = 0x9,
  kCollection = 0xA,
  kFeature = 0xB,
  kEndCollection = 0xC,
};

enum GlobalTag : std::uint8_t {
  kUsagePage = 0x0,
  kLogicalMinimum = 0x1,
  kLogicalMaximum = 0x2,
  kPhysicalMinimum = 0x3,
  kPhysicalMaximum = 0x4,
  kUnitExponent = 0x5,
  kUnit = 0x6,
  kReportSize = 0x7,
  kReportId = 0x8,
  kReportCount = 0x9,
  kPush = 0xA,
  kPop = 0xB,
};

enum LocalTag : std::uint8_t {
  kUsage = 0x0,
  kUsageMinimum = 0x1,
  kUsageMaximum = 0x2,
  kDelimiter = 0xA,
};

// After this prefix, the next byte gives the data size and the one after it the long item tag; the
// whole item is skipped.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
// The Collection data value whose first usage becomes the descriptor's primary usage.
constexpr std::uint32_t kApplicationCollection = 0x01;

// An item's data as it stands, with its size, so that a signed or unsigned reading can be
// chosen later.
struct RawNumber {
  std::uint32_t bits = 0;
  std::uint8_t size = 0; // bytes: 0, 1, 2 or 4

  // The sign comes from the item's own width: one byte 0xFF reads as -1, but two bytes 0x00FF read
  // as 255. A zero-size item reads as 0.
  std::int64_t asSigned() const {
    switch (size) {
    case 1:
      return static_cast<std::int8_t>(bits);
    case 2:
      return static_cast<std::int16_t>(bits);
    case 4:
      return static_cast<std::int32_t>(bits);
    default:
      return 0;
    }
  }
  std::int64_t asUnsigned() const { return bits; }
};

// Everything a Push saves and a Pop restores, the current report ID included.
struct GlobalState {
  std::uint32_t usagePage = 0;
  RawNumber logicalMinimum;
  RawNumber logicalMaximum;
  RawNumber physicalMinimum;
  RawNumber physicalMaximum;
  std::uint32_t unitExponent = 0;
  std::uint32_t unit = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

// A usage as declared: an id without a page takes the usage page in force at the main item.
struct DeclaredUsage {
  std::uint32_t value = 0;
  bool extended = false;
  // Example: page 0x07 with a short usage 0x04 gives 0x00070004; a four-byte usage keeps its own
  // upper 16 bits and ignores the page in force.
  std::uint32_t complete(std::uint32_t usagePage) const {
    return extended ? value : (usagePage << 16) | (value & 0xFFFF);
  }
};

struct DeclaredRange {
  DeclaredUsage first;
  DeclaredUsage last;
};

// Cleared after every main item. pendingMinimum holds a Usage Minimum until its Usage Maximum
// arrives, and delimiterTookUsage records that the open delimiter set already kept a usage.
struct LocalState {
  // Single usages and ranges, in declaration order.
  std::vector<std::pair<DeclaredUsage, std::optional<DeclaredUsage>>> usages;
  std::optional<DeclaredUsage> pendingMinimum;
  bool inDelimiter = false;
  bool delimiterTookUsage = false;
};

// The minimum decides how the maximum reads: a negative minimum means a signed range, anything
// else an unsigned one (devices write 0..255 as 0x00, 0xFF in one byte each).
std::pair<std::int64_t, std::int64_t> resolveRange(const RawNumber &minimum,
                                                   const RawNumber &maximum) {
  const std::int64_t low = minimum.asSigned();
  // Example: minimum 0x81 and maximum 0x7F give -127 to 127; minimum 0x00 and maximum 0xFF give 0
  // to 255 rather than 0 to -1.
  const std::int64_t high = low < 0 ? maximum.asSigned() : maximum.asUnsigned();
  return {low, high};
}

class Parser {
public:
  explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  ReportDescriptor run() {
    if (bytes_.empty()) {
      throw ReportDescriptorError("report descriptor: empty");
    }
    // Both size checks come before any item is read, so an oversized descriptor is refused without
    // being partly parsed.
    if (bytes_.size() > kMaxDescriptorSize) {
      throw ReportDescriptorError("report descriptor: " + std::to_string(bytes_.size()) +
                                  " bytes, more than the " + std::to_string(kMaxDescriptorSize) +
                                  " allowed");
    }
    while (position_ < bytes_.size()) {
      itemStart_ = position_;
      const std::uint8_t prefix = bytes_[position_++];
      if (prefix == kLongItemPrefix) {
        skipLongItem();
        continue;
      }
      // The low two prefix bits select 0, 1, 2 or 4 data bytes, so the code 3 means four.
      static constexpr std::uint8_t kSizes[] = {0, 1, 2, 4};
      const std::uint8_t size = kSizes[prefix & 0x03];
      // Example: prefix 0x26 asks for two data bytes, so it fails when only one byte is left.
      if (bytes_.size() - position_ < size) {
        fail("item of " + std::to_string(size) + " data bytes runs past the end");
      }
      RawNumber data{0, size};
      for (std::uint8_t i = 0; i < size; ++i) {
        // Data is little-endian: bytes 0x34 0x12 give 0x1234.
        data.bits |= std::uint32_t{bytes_[position_ + i]} << (8 * i);
      }
      position_ += size;
      const std::uint8_t tag = prefix >> 4;
      switch ((prefix >> 2) & 0x03) {
      case kMain:
        mainItem(tag, data);
        break;
      case kGlobal:
        globalItem(tag, data);
        break;
      case kLocal:
        localItem(tag, data);
        break;
      default:
        fail("reserved item type");
      }
    }
    // Errors found after the loop report the descriptor length as their offset.
    itemStart_ = bytes_.size();
    if (collectionDepth_ != 0) {
      fail(std::to_string(collectionDepth_) + " collection(s) not closed");
    }
    if (local_.inDelimiter) {
      fail("delimiter set not closed");
    }
    // reportBits_ is ordered by (kind, ID), so layouts come out sorted by kind, then by ID.
    for (const auto &[key, bits] : reportBits_) {
      result_.reports.push_back(ReportLayout{key.first, key.second, bits});
    }
    return std::move(result_);
  }

private:
  [[noreturn]] void fail(const std::string &what) const {
    throw ReportDescriptorError("report descriptor: " + what + " at byte " +
                                std::to_string(itemStart_));
  }

  void skipLongItem() {
    if (bytes_.size() - position_ < 2) {
      fail("long item header runs past the end");
    }
    // The size byte can be 0 to 255; the tag byte is not used.
    const std::size_t size = bytes_[position_];
    position_ += 2; // size and long item tag
    if (bytes_.size() - position_ < size) {
      fail("long item of " + std::to_string(size) + " data bytes runs past the end");
    }
    position_ += size;
  }

  void mainItem(std::uint8_t tag, const RawNumber &data) {
    if (local_.inDelimiter) {
      fail("main item inside a delimiter set");
    }
    switch (tag) {
    case kInput:
      addField(ReportKind::Input, data.bits);
      break;
    case kOutput:
      addField(ReportKind::Output, data.bits);
      break;
    case kFeature:
      addField(ReportKind::Feature, data.bits);
      break;
    case kCollection:
      if (collectionDepth_ >= kMaxCollectionDepth) {
        fail("collections nested deeper than " + std::to_string(kMaxCollectionDepth));
      }
      // Only the first top-level application collection that declares a usage sets the primary
      // usage, and a range contributes its first usage; one without usages leaves the choice to a
      // later collection.
      if (collectionDepth_ == 0 && (data.bits & 0xFF) == kApplicationCollection &&
          !sawApplication_) {
        std::vector<UsageRange> usages = completeUsages();
        if (!usages.empty()) {
          sawApplication_ = true;
          result_.primaryUsagePage = usages.front().first >> 16;
          result_.primaryUsage = usages.front().first & 0xFFFF;
        }
      } else {
        completeUsages(); // checks the local items all the same
      }
      ++collectionDepth_;
      break;
    case kEndCollection:
      if (collectionDepth_ == 0) {
        fail("End Collection without an open collection");
      }
      --collectionDepth_;
      break;
    default:
      // Reserved main items carry no data the parser could use.
      break;
    }
    // Local items apply to one main item only, whatever its tag, reserved tags included.
    local_ = LocalState{};
  }

  void globalItem(std::uint8_t tag, const RawNumber &data) {
    switch (tag) {
    case kUsagePage:
      // The page is shifted into the upper 16 bits of extended usages, so it must fit in 16 bits.
      if (data.bits > 0xFFFF) {
        fail("usage page larger than 16 bits");
      }
      global_.usagePage = data.bits;
      break;
    case kLogicalMinimum:
      global_.logicalMinimum = data;
      break;
    case kLogicalMaximum:
      global_.logicalMaximum = data;
      break;
    case kPhysicalMinimum:
      global_.physicalMinimum = data;
      break;
    case kPhysicalMaximum:
      global_.physicalMaximum = data;
      break;
    case kUnitExponent:
      global_.unitExponent = data.bits;
      break;
    case kUnit:
      global_.unit = data.bits;
      break;
    case kReportSize:
      if (data.bits > kMaxReportSizeBits) {
        fail("Report Size " + std::to_string(data.bits) + " larger than " +
             std::to_string(kMaxReportSizeBits) + " bits");
      }
      global_.reportSize = data.bits;
      break;
    case kReportCount:
      if (data.bits > kMaxReportCount) {
        fail("Report Count " + std::to_string(data.bits) + " larger than " +
             std::to_string(kMaxReportCount));
      }
      global_.reportCount = data.bits;
      break;
    case kReportId:
      // Report IDs are 1 to 255, since a field with ID 0 belongs to an unnumbered report.
      if (data.bits == 0 || data.bits > 0xFF) {
        fail("Report ID " + std::to_string(data.bits) + " outside 1 to 255");
      }
      // Once a field has been declared without an ID, no Report ID may follow; after the first
      // Report ID, further ones are accepted anywhere.
      if (!result_.usesReportIds && sawDataItem_) {
        fail("Report ID after data items without one");
      }
      result_.usesReportIds = true;
      global_.reportId = static_cast<std::uint8_t>(data.bits);
      break;
    case kPush:
      if (stack_.size() >= static_cast<std::size_t>(kMaxGlobalStackDepth)) {
        fail("Push deeper than " + std::to_string(kMaxGlobalStackDepth));
      }
      stack_.push_back(global_);
      break;
    case kPop:
      if (stack_.empty()) {
        fail("Pop without Push");
      }
      global_ = stack_.back();
      stack_.pop_back();
      break;
    default:
      fail("reserved global item tag " + std::to_string(tag));
    }
  }

  void localItem(std::uint8_t tag, const RawNumber &data) {
    // Within a delimiter set the usages are alternatives of one another; the first is used.
    const bool skipUsage = local_.inDelimiter && local_.delimiterTookUsage;
    switch (tag) {
    case kUsage:
      if (local_.pendingMinimum) {
        fail("Usage between Usage Minimum and Usage Maximum");
      }
      if (!skipUsage) {
        local_.usages.push_back({declared(data), std::nullopt});
        local_.delimiterTookUsage = local_.inDelimiter;
      }
      break;
    case kUsageMinimum:
      if (local_.pendingMinimum) {
        fail("Usage Minimum follows Usage Minimum");
      }
      local_.pendingMinimum = declared(data);
      break;
    case kUsageMaximum: {
      if (!local_.pendingMinimum) {
        fail("Usage Maximum without Usage Minimum");
      }
      const DeclaredUsage first = *local_.pendingMinimum;
      const DeclaredUsage last = declared(data);
      local_.pendingMinimum.reset();
      // A range must stay on one page: both ends four-byte with the same upper 16 bits, or both
      // short and later given the page in force.
      if (first.extended != last.extended ||
          (first.extended && (first.value >> 16) != (last.value >> 16))) {
        fail("usage range spans two usage pages");
      }
      // Only the id halves are compared, since the pages already matched above.
      if ((last.value & 0xFFFF) < (first.value & 0xFFFF)) {
        fail("Usage Maximum below Usage Minimum");
      }
      if (!skipUsage) {
        local_.usages.push_back({first, last});
        local_.delimiterTookUsage = local_.inDelimiter;
      }
      break;
    }
    case kDelimiter:
      if (data.bits == 1) {
        if (local_.inDelimiter) {
          fail("nested delimiter set");
        }
        local_.inDelimiter = true;
        local_.delimiterTookUsage = false;
      } else if (data.bits == 0) {
        if (!local_.inDelimiter) {
          fail("delimiter close without open");
        }
        local_.inDelimiter = false;
      } else {
        fail("delimiter value " + std::to_string(data.bits));
      }
      break;
    default:
      // Designators and strings name nothing the values need.
      break;
    }
  }

  // A four-byte usage counts as extended, carrying its own page.
  static DeclaredUsage declared(const RawNumber &data) {
    return DeclaredUsage{data.bits, data.size == 4};
  }

  // Short usages take the page in force at the main item, not at the time they were declared; a
  // single usage becomes a range of one.
  std::vector<UsageRange> completeUsages() {
    if (local_.pendingMinimum) {
      fail("Usage Minimum without Usage Maximum");
    }
    std::vector<UsageRange> usages;
    usages.reserve(local_.usages.size());
    for (const auto &[first, last] : local_.usages) {
      const std::uint32_t low = first.complete(global_.usagePage);
      usages.push_back(UsageRange{low, last ? last->complete(global_.usagePage) : low});
    }
    return usages;
  }

  void addField(ReportKind kind, std::uint32_t flags) {
    sawDataItem_ = true;
    ReportField field;
    field.kind = kind;
    field.reportId = global_.reportId;
    field.reportSize = global_.reportSize;
    field.reportCount = global_.reportCount;
    field.flags = flags;
    field.usages = completeUsages();
    std::tie(field.logicalMinimum, field.logicalMaximum) =
        resolveRange(global_.logicalMinimum, global_.logicalMaximum);
    std::tie(field.physicalMinimum, field.physicalMaximum) =
        resolveRange(global_.physicalMinimum, global_.physicalMaximum);
    field.unit = global_.unit;
    field.unitExponent = global_.unitExponent;

    // Each (kind, ID) pair has its own running bit count, so Input report 1 and Output report 1
    // are laid out independently. Example: a field of 8 one-bit values then one of 2 eight-bit
    // values get offsets 0 and 8, bringing the report to 24 bits.
    std::uint32_t &bits = reportBits_[{kind, global_.reportId}];
    const std::uint64_t fieldBits = std::uint64_t{field.reportSize} * field.reportCount;
    // The sum is taken in 64 bits, so a large size times count is compared whole and cannot wrap.
    if (bits + fieldBits > kMaxReportBytes * 8) {
      fail("report longer than " + std::to_string(kMaxReportBytes) + " bytes");
    }
    field.bitOffset = bits;
    bits += static_cast<std::uint32_t>(fieldBits);
    // A zero-width field still marks sawDataItem_ and creates its (kind, ID) entry, so a layout of
    // 0 bits can appear in reports, but the field itself is not stored.
    if (fieldBits != 0) {
      result_.fields.push_back(std::move(field));
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::size_t itemStart_ = 0;
  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  int collectionDepth_ = 0;
  bool sawApplication_ = false;
  bool sawDataItem_ = false;
  std::map<std::pair<ReportKind, std::uint8_t>, std::uint32_t> reportBits_;
  ReportDescriptor result_;
};

} // namespace

std::uint64_t ReportField::usageCount() const {
  std::uint64_t total = 0;
  for (const UsageRange &range : usages) {
    total += range.count();
  }
  return total;
}

// Walks the ranges in order: with ranges of 3 and 5 usages, index 4 gives the second range's first
// usage plus 1, and index 8 gives nullopt.
std::optional<std::uint32_t> ReportField::usageAt(std::uint64_t index) const {
  for (const UsageRange &range : usages) {
    if (index < range.count()) {
      return range.first + static_cast<std::uint32_t>(index);
    }
    index -= range.count();
  }
  return std::nullopt;
}

// A value index past the last usage takes the last usage, so index 10 on a field with 8 usages
// returns the eighth; a field without usages gives nullopt.
std::optional<std::uint32_t> ReportField::usageOfValue(std::uint32_t index) const {
  const std::uint64_t count = usageCount();
  if (count == 0) {
    return std::nullopt;
  }
  return usageAt(std::min<std::uint64_t>(index, count - 1));
}

// A linear search; nullptr when the descriptor has no report of this kind and ID.
const ReportLayout *ReportDescriptor::report(ReportKind kind, std::uint8_t reportId) const {
  for (const ReportLayout &layout : reports) {
    if (layout.kind == kind && layout.reportId == reportId) {
      return &layout;
    }
  }
  return nullptr;
}

// The largest byteLength among layouts of this kind, or 0 when there are none.
std::size_t ReportDescriptor::maxReportBytes(ReportKind kind) const {
  std::size_t longest = 0;
  for (const ReportLayout &layout : reports) {
    if (layout.kind == kind) {
      longest = std::max(longest, layout.byteLength(usesReportIds));
    }
  }
  return longest;
}

// Each call builds a new Parser, so no state carries over between descriptors.
ReportDescriptor parseReportDescriptor(std::span<const std::uint8_t> bytes) {
  return Parser(bytes).run();
}

} // namespace platform::hid_descriptor
