#include "blocs/hid/hid_device_connection_status.h"

namespace blocs::hid {

std::string HidDeviceConnectionStatus::toString() const {
  return "HidDeviceConnectionStatus(device: " + device.key() +
         ", isConnected: " + (isConnected ? "true" : "false") + ")";
}

} // namespace blocs::hid
