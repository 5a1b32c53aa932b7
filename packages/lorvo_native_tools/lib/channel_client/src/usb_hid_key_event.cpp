/*
 * Parses HID element value events from channel maps. Usage, usage page and value are required
 * integers, the timestamp falls back to the current wall clock in milliseconds, and the element
 * type text becomes an enum. The remaining known keys are only type-checked and then dropped.
 */
#include "lorvo_native_tools/usb_hid_key_event.h"

#include "channel_data.h"

#include "runtime/clock.h"

#include <chrono>

namespace lorvo_native_tools {
namespace {

// Matching is exact and case-sensitive; no name, or any other text such as "Input", gives unknown.
UsbHidElementType elementTypeNamed(const std::optional<std::string> &name) {
  if (name == "input") {
    return UsbHidElementType::input;
  }
  if (name == "output") {
    return UsbHidElementType::output;
  }
  if (name == "feature") {
    return UsbHidElementType::feature;
  }
  if (name == "collection") {
    return UsbHidElementType::collection;
  }
  return UsbHidElementType::unknown;
}

} // namespace

UsbHidKeyEvent UsbHidKeyEvent::fromValue(const engine::Value &value) {
  const channel_data::MapReader reader(value, "UsbHidKeyEvent");
  UsbHidKeyEvent event;
  event.usage = reader.requiredInt("usage");
  event.usagePage = reader.requiredInt("usagePage");
  event.value = reader.requiredInt("value");
  const std::optional<std::int64_t> timestamp = reader.optionalInt("timestamp");
  // The clock is read through runtime::Clock so a manual clock can fix it: with wall time
  // 1'700'000'000'123 ms the field becomes that number. A present timestamp, e.g. 123, is kept as
  // it is.
  event.timestamp = timestamp ? *timestamp
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    runtime::Clock::current().wallNow().time_since_epoch())
                                    .count();
  event.elementType = elementTypeNamed(reader.optionalString("elementType"));
  for (const char *key : {"logicalMinimum", "logicalMaximum", "physicalMinimum", "physicalMaximum",
                          "unit", "unitExponent", "reportSize", "reportCount"}) {
    reader.optionalInt(key);
  }
  for (const char *key : {"isRelative", "isWrapping", "isLinear"}) {
    reader.optionalBool(key);
  }
  return event;
}

} // namespace lorvo_native_tools
