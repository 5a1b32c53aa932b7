#pragma once

#include "lorvo_native_tools/channel_stream.h"
#include "lorvo_native_tools/permission_reasons.h"
#include "lorvo_native_tools/usb_hid_device_info.h"
#include "lorvo_native_tools/usb_hid_key_event.h"
#include "lorvo_native_tools/usb_hid_report_event.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <vector>

namespace lorvo_native_tools {

using UsbHidDeviceList = std::vector<UsbHidDeviceInfo>;

// The application's way to the HID and permission channels of the host: an entry of the global
// service registry. The application entry installs a MethodChannelLorvoNativeTools on the
// application messenger and removes it when that engine ends; a test installs its own. Error
// answers of the host arrive as
// engine::PlatformException, a host without the channel as engine::MissingPluginException. Main
// thread only.
class LorvoNativeToolsPlatform {
public:
  virtual ~LorvoNativeToolsPlatform() = default;

  // One output report; each value is taken modulo 256. The host's answer, false when missing.
  virtual QCoro::Task<bool> sendUsbHidData(std::int64_t vendorId, std::int64_t productId,
                                           std::int64_t interfaceNumber,
                                           std::vector<std::int64_t> data) = 0;
  // Every attached HID device; empty when the host answers nothing. Throws ChannelDataError
  // for a list that does not parse.
  virtual QCoro::Task<UsbHidDeviceList> listUsbHidDevices() = 0;
  virtual std::unique_ptr<ChannelStream<UsbHidKeyEvent>> listenUsbHid(std::int64_t vendorId,
                                                                      std::int64_t productId) = 0;
  virtual std::unique_ptr<ChannelStream<UsbHidReportEvent>>
  listenUsbHidReports(std::int64_t vendorId, std::int64_t productId) = 0;
  virtual std::unique_ptr<ChannelStream<UsbHidDeviceList>> watchUsbHidDevices() = 0;

  // The permission answers; false when missing.
  virtual QCoro::Task<bool> isMicrophonePermissionGranted() = 0;
  virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;
  virtual QCoro::Task<bool> isAccessibilityTrusted() = 0;
  virtual QCoro::Task<bool> isInputMonitoringEnabled() = 0;
  // Why accessibility and input monitoring are not granted now; none when the host answers
  // nothing. Throws ChannelDataError for an answer that does not parse.
  virtual QCoro::Task<PermissionReasons> permissionReasons() = 0;
  virtual QCoro::Task<> openAccessibilitySettings() = 0;

  // The installed one; throws std::runtime_error when none is installed.
  static std::shared_ptr<LorvoNativeToolsPlatform> installed();
};

} // namespace lorvo_native_tools
