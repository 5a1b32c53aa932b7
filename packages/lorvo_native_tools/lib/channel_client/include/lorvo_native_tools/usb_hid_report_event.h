#pragma once

#include "engine/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lorvo_native_tools {

// The bytes of one input report of a HID device.
struct UsbHidReportEvent {
  std::vector<std::uint8_t> data;

  // "UsbHidReportEvent{data: [128, 0, 1]}"
  std::string toString() const;

  // Reads {"data": [<integer 0 to 255>, ...]}; throws ChannelDataError otherwise.
  static UsbHidReportEvent fromValue(const engine::Value &value);

  bool operator==(const UsbHidReportEvent &) const = default;
};

// "[128, 0, 1]": bytes as decimal numbers in brackets.
std::string formatByteList(const std::vector<std::uint8_t> &bytes);

} // namespace lorvo_native_tools
