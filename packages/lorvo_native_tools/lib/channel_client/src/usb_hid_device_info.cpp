/*
 * Parses USB HID device records from channel maps, keeping just the vendor and product ids and
 * naming a device by the text "vendor:product". Other known keys are read only to check their
 * types, so a wrongly typed optional field still fails the parse, while unknown keys are ignored.
 */
#include "lorvo_native_tools/usb_hid_device_info.h"

#include "channel_data.h"

namespace lorvo_native_tools {

std::string UsbHidDeviceInfo::key() const {
  // For vendor 2321 and product 3100 this gives "2321:3100".
  return std::to_string(vendorId) + ":" + std::to_string(productId);
}

UsbHidDeviceInfo UsbHidDeviceInfo::fromValue(const engine::Value &value) {
  const channel_data::MapReader reader(value, "UsbHidDeviceInfo");
  UsbHidDeviceInfo info;
  info.vendorId = reader.requiredInt("vendorId");
  info.productId = reader.requiredInt("productId");
  // The results are discarded; each read throws on a wrong type, e.g. 9.0 for maxInputReportSize,
  // while missing or null keys pass.
  for (const char *key : {"versionNumber", "hidVersionNumber", "countryCode", "maxInputReportSize",
                          "maxOutputReportSize", "maxFeatureReportSize", "primaryUsagePage",
                          "primaryUsage", "locationId"}) {
    reader.optionalInt(key);
  }
  for (const char *key : {"manufacturer", "product", "serialNumber", "transport", "devicePath"}) {
    reader.optionalString(key);
  }
  reader.optionalBool("isOpen");
  return info;
}

std::vector<UsbHidDeviceInfo> UsbHidDeviceInfo::listFromValue(const engine::Value &value) {
  const engine::ValueList *list = value.ifList();
  if (list == nullptr) {
    // Any non-list fails the whole call; one bad element also fails it, since fromValue throws.
    throw ChannelDataError("UsbHidDeviceInfo list: not a list");
  }
  std::vector<UsbHidDeviceInfo> devices;
  devices.reserve(list->size());
  for (const engine::Value &element : *list) {
    devices.push_back(fromValue(element));
  }
  return devices;
}

} // namespace lorvo_native_tools
