#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_app {

enum class HidDeviceType { speechMike };

// A HID device whose input reports the application decodes itself.
struct SupportedHidDevice {
  std::int64_t vendorId = 0;
  std::int64_t productId = 0;
  std::string name;
  std::string description;
  HidDeviceType type = HidDeviceType::speechMike;

  // "0x" and the id in upper-case hexadecimal without leading zeros ("0x911").
  std::string vendorIdHex() const;
  std::string productIdHex() const;
  // "<name> (<vendorIdHex>:<productIdHex>)"
  std::string toString() const;
};

// The fixed list of supported devices.
class SupportedHidDevices {
public:
  static const std::vector<SupportedHidDevice> &all();
  // The first entry with both ids, else nullopt.
  static std::optional<SupportedHidDevice> getDevice(std::int64_t vendorId, std::int64_t productId);
  static bool isSupported(std::int64_t vendorId, std::int64_t productId);
};

} // namespace lorvo_app
