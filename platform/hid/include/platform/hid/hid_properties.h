#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// A device property: a number or a text. A backend that cannot tell a property leaves it out.
using HidProperty = std::variant<std::int64_t, std::string>;
using HidProperties = std::map<std::string, HidProperty>;

// The property names a HID backend fills where it can.
namespace hid_property {
inline constexpr const char *kVendorId = "VendorID";
inline constexpr const char *kProductId = "ProductID";
inline constexpr const char *kVersionNumber = "VersionNumber";
inline constexpr const char *kManufacturer = "Manufacturer";
inline constexpr const char *kProduct = "Product";
inline constexpr const char *kSerialNumber = "SerialNumber";
inline constexpr const char *kCountryCode = "CountryCode";
inline constexpr const char *kMaxInputReportSize = "MaxInputReportSize";
inline constexpr const char *kMaxOutputReportSize = "MaxOutputReportSize";
inline constexpr const char *kMaxFeatureReportSize = "MaxFeatureReportSize";
inline constexpr const char *kPrimaryUsagePage = "PrimaryUsagePage";
inline constexpr const char *kPrimaryUsage = "PrimaryUsage";
inline constexpr const char *kLocationId = "LocationID";
inline constexpr const char *kTransport = "Transport";
// The USB interface the HID device belongs to, where the transport is USB.
inline constexpr const char *kInterfaceNumber = "InterfaceNumber";
// Where the system keeps the device (on Linux the sysfs path of the hidraw device).
inline constexpr const char *kDevicePath = "DevicePath";
} // namespace hid_property

// The number under `key`; nullopt when it is missing or a text.
inline std::optional<std::int64_t> hidNumberProperty(const HidProperties &properties,
                                                     const char *key) {
  auto found = properties.find(key);
  if (found == properties.end() || !std::holds_alternative<std::int64_t>(found->second)) {
    return std::nullopt;
  }
  return std::get<std::int64_t>(found->second);
}

// The text under `key`; nullopt when it is missing or a number.
inline std::optional<std::string> hidTextProperty(const HidProperties &properties,
                                                  const char *key) {
  auto found = properties.find(key);
  if (found == properties.end() || !std::holds_alternative<std::string>(found->second)) {
    return std::nullopt;
  }
  return std::get<std::string>(found->second);
}

// Which devices a listen or a device set covers: a missing number matches every device.
struct HidMatching {
  std::optional<std::int64_t> vendorId;
  std::optional<std::int64_t> productId;

  // A device without a number property never matches a given number.
  bool matches(const HidProperties &properties) const {
    return (!vendorId || hidNumberProperty(properties, hid_property::kVendorId) == vendorId) &&
           (!productId || hidNumberProperty(properties, hid_property::kProductId) == productId);
  }
};

} // namespace platform
