#include "blocs/hid/hid_device_connection_status.h"

namespace lorvo_app {

std::string HidDeviceConnectionStatus::toString() const {
  return "HidDeviceConnectionStatus(device: " + device.key() +
         ", isConnected: " + (isConnected ? "true" : "false") + ")";
}

} // namespace lorvo_app
