#pragma once

#include "lorvo_native_tools/usb_hid_device_info.h"

#include <string>

namespace lorvo_app {

// A device that came or went.
struct HidDeviceConnectionStatus {
  lorvo_native_tools::UsbHidDeviceInfo device;
  bool isConnected = false;

  // "HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)"
  std::string toString() const;

  bool operator==(const HidDeviceConnectionStatus &) const = default;
};

} // namespace lorvo_app
