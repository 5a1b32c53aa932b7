#pragma once

#include "engine/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lorvo_native_tools {

// One attached HID device, as the host lists it. The application tells devices apart only by
// their vendor and product numbers, so only those are kept; the descriptive entries of the map
// are checked for their types and then dropped.
struct UsbHidDeviceInfo {
  std::int64_t vendorId = 0;
  std::int64_t productId = 0;

  // "<vendorId>:<productId>" in decimal, the key the application files devices under.
  std::string key() const;

  // Reads a device map: integer "vendorId" and "productId"; the optional integers
  // "versionNumber", "hidVersionNumber", "countryCode", "maxInputReportSize",
  // "maxOutputReportSize", "maxFeatureReportSize", "primaryUsagePage", "primaryUsage",
  // "locationId", the optional texts "manufacturer", "product", "serialNumber", "transport",
  // "devicePath" and the optional boolean "isOpen" must have those types when present. Other
  // keys are ignored. Throws ChannelDataError otherwise.
  static UsbHidDeviceInfo fromValue(const engine::Value &value);
  // A list of device maps; throws ChannelDataError when it is not a list or an element fails.
  static std::vector<UsbHidDeviceInfo> listFromValue(const engine::Value &value);

  bool operator==(const UsbHidDeviceInfo &) const = default;
};

} // namespace lorvo_native_tools
