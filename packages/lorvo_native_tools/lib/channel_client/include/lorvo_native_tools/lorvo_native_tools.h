#pragma once

#include "lorvo_native_tools/permissions_service.h"
#include "lorvo_native_tools/usb_hid_service.h"

namespace lorvo_native_tools {

// The entry of the native tools: its HID and permission services, process-wide.
class LorvoNativeTools {
public:
  LorvoNativeTools() = delete;
  static UsbHidService &usbHid();
  static PermissionsService &permissions();
};

} // namespace lorvo_native_tools
