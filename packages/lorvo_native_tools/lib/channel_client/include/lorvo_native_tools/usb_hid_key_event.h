#pragma once

#include "engine/value.h"

#include <cstdint>
#include <optional>

namespace lorvo_native_tools {

enum class UsbHidElementType { input, output, feature, collection, unknown };

// One element value of a HID device (a key, a button, an axis).
struct UsbHidKeyEvent {
  std::int64_t usage = 0;
  std::int64_t usagePage = 0;
  std::int64_t value = 0;
  // Milliseconds; the wall time of parsing when the event carries none.
  std::int64_t timestamp = 0;
  UsbHidElementType elementType = UsbHidElementType::unknown;

  // Reads an element value event: integer "usage", "usagePage" and "value"; optional integer
  // "timestamp", "logicalMinimum", "logicalMaximum", "physicalMinimum", "physicalMaximum",
  // "unit", "unitExponent", "reportSize", "reportCount"; optional text "elementType" (one of
  // "input", "output", "feature", "collection", anything else is unknown); optional booleans
  // "isRelative", "isWrapping", "isLinear". Throws ChannelDataError otherwise.
  static UsbHidKeyEvent fromValue(const engine::Value &value);

  bool operator==(const UsbHidKeyEvent &) const = default;
};

} // namespace lorvo_native_tools
