#include "blocs/hid/supported_hid_device.h"

#include <cstdio>

namespace lorvo_app {
namespace {

std::string hex(std::int64_t id) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(id));
  return text;
}

} // namespace

std::string SupportedHidDevice::vendorIdHex() const {
  return hex(vendorId);
}

std::string SupportedHidDevice::productIdHex() const {
  return hex(productId);
}

std::string SupportedHidDevice::toString() const {
  return name + " (" + vendorIdHex() + ":" + productIdHex() + ")";
}

const std::vector<SupportedHidDevice> &SupportedHidDevices::all() {
  static const std::vector<SupportedHidDevice> devices = {
      {2321, 3100, "Philips SpeechMike III", "Professional dictation microphone with buttons",
       HidDeviceType::speechMike},
  };
  return devices;
}

std::optional<SupportedHidDevice> SupportedHidDevices::getDevice(std::int64_t vendorId,
                                                                 std::int64_t productId) {
  for (const SupportedHidDevice &device : all()) {
    if (device.vendorId == vendorId && device.productId == productId) {
      return device;
    }
  }
  return std::nullopt;
}

bool SupportedHidDevices::isSupported(std::int64_t vendorId, std::int64_t productId) {
  return getDevice(vendorId, productId).has_value();
}

} // namespace lorvo_app
