/*
 * Parses HID input report events whose "data" must be a list of integers from 0 to 255, narrowing
 * each to a byte. Events render as text such as "UsbHidReportEvent{data: [128, 0, 1]}".
 */
#include "lorvo_native_tools/usb_hid_report_event.h"

#include "channel_data.h"

namespace lorvo_native_tools {

// Bytes print in decimal, separated by ", "; no bytes give "[]".
std::string formatByteList(const std::vector<std::uint8_t> &bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      text += ", ";
    }
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

std::string UsbHidReportEvent::toString() const {
  return "UsbHidReportEvent{data: " + formatByteList(data) + "}";
}

UsbHidReportEvent UsbHidReportEvent::fromValue(const engine::Value &value) {
  const channel_data::MapReader reader(value, "UsbHidReportEvent");
  const engine::ValueList &list = reader.requiredList("data");
  UsbHidReportEvent event;
  event.data.reserve(list.size());
  for (const engine::Value &element : list) {
    const std::int64_t *byte = element.ifInt();
    // The range is checked before the cast, so 256 fails instead of wrapping to 0; fail throws
    // ChannelDataError, as the tests see, so a non-integer element never reaches the dereference.
    if (byte == nullptr || *byte < 0 || *byte > 255) {
      reader.fail("\"data\" must hold integers from 0 to 255");
    }
    event.data.push_back(static_cast<std::uint8_t>(*byte));
  }
  return event;
}

} // namespace lorvo_native_tools
