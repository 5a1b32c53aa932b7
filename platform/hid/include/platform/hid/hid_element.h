#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// What an element of a device is, by its main item and its use.
enum class HidElementKind {
  InputMisc,
  InputButton,
  InputAxis,
  InputScanCodes,
  InputNull,
  Output,
  Feature,
  Collection,
};

// One element of a device's report descriptor: a key, a button, an axis, a light.
struct HidElement {
  std::uint32_t usagePage = 0;
  std::uint32_t usage = 0;
  HidElementKind kind = HidElementKind::InputMisc;
  std::int64_t logicalMinimum = 0;
  std::int64_t logicalMaximum = 0;
  std::int64_t physicalMinimum = 0;
  std::int64_t physicalMaximum = 0;
  std::uint32_t unit = 0;
  std::uint32_t unitExponent = 0;
  std::uint32_t reportSize = 0; // bits
  std::uint32_t reportCount = 0;
  // The data bits of the element's main item (bit 0 constant, 1 variable, 2 relative, 3 wrap,
  // 4 non-linear, ...); nullopt when the backend cannot tell them.
  std::optional<std::int64_t> flags;
};

// A new value of one input element.
struct HidElementValue {
  HidElement element;
  std::int64_t value = 0;
  // Nanoseconds of a monotonic clock at which the value arrived.
  std::uint64_t timestamp = 0;
};

} // namespace platform
