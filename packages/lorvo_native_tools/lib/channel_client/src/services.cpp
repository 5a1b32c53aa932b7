/*
 * Exposes two process-wide services, USB HID and permissions, whose methods forward each call to
 * whichever LorvoNativeToolsPlatform is installed when the call is made. Each accessor returns a
 * function-local static, built once on first use, so all callers share one stateless object per
 * service. Awaiting methods take a shared_ptr to the platform before suspending. Stream methods
 * hand back the platform's stream directly. Nothing is cached between calls, so installing another
 * platform changes the target of the next call.
 */
#include "lorvo_native_tools/lorvo_native_tools.h"

namespace lorvo_native_tools {

// The service holds no state, so sharing one instance across callers needs no locking of its own.
UsbHidService &LorvoNativeTools::usbHid() {
  static UsbHidService service;
  return service;
}

PermissionsService &LorvoNativeTools::permissions() {
  static PermissionsService service;
  return service;
}

// Each call holds the installed platform until its answer, so that a replaced one lives until
// then.

QCoro::Task<bool> UsbHidService::sendData(std::vector<std::int64_t> data) const {
  // Vendor, product and interface are always the microphone constants; only the bytes come from
  // the caller, passed as 64-bit values (the channel tests see 258 arrive as 2). With no platform
  // installed, the call throws a runtime_error naming the plug-in.
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  const bool sent = co_await platform->sendUsbHidData(kMicrophoneVendorId, kMicrophoneProductId,
                                                      kMicrophoneInterface, std::move(data));
  co_return sent;
}

std::unique_ptr<ChannelStream<UsbHidKeyEvent>> UsbHidService::listen(std::int64_t vendorId,
                                                                     std::int64_t productId) const {
  // Nothing here waits on an answer, so no platform pointer is held past the return; with none
  // installed this throws at once rather than when the stream is used.
  return LorvoNativeToolsPlatform::installed()->listenUsbHid(vendorId, productId);
}

std::unique_ptr<ChannelStream<UsbHidReportEvent>>
UsbHidService::listenReports(std::int64_t vendorId, std::int64_t productId) const {
  return LorvoNativeToolsPlatform::installed()->listenUsbHidReports(vendorId, productId);
}

QCoro::Task<UsbHidDeviceList> UsbHidService::listDevices() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  UsbHidDeviceList devices = co_await platform->listUsbHidDevices();
  co_return devices;
}

std::unique_ptr<ChannelStream<UsbHidDeviceList>> UsbHidService::watchDevices() const {
  return LorvoNativeToolsPlatform::installed()->watchUsbHidDevices();
}

QCoro::Task<bool> PermissionsService::isMicrophonePermissionGranted() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  const bool granted = co_await platform->isMicrophonePermissionGranted();
  co_return granted;
}

QCoro::Task<bool> PermissionsService::isAccessibilityTrusted() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  const bool granted = co_await platform->isAccessibilityTrusted();
  co_return granted;
}

QCoro::Task<bool> PermissionsService::isInputMonitoringEnabled() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  const bool granted = co_await platform->isInputMonitoringEnabled();
  co_return granted;
}

QCoro::Task<PermissionReasons> PermissionsService::permissionReasons() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  PermissionReasons reasons = co_await platform->permissionReasons();
  co_return reasons;
}

QCoro::Task<bool> PermissionsService::requestMicrophoneAccess() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  const bool granted = co_await platform->requestMicrophoneAccess();
  co_return granted;
}

QCoro::Task<> PermissionsService::openAccessibilitySettings() const {
  std::shared_ptr<LorvoNativeToolsPlatform> platform = LorvoNativeToolsPlatform::installed();
  // The task carries no value; its completion only means the platform's call finished.
  co_await platform->openAccessibilitySettings();
}

} // namespace lorvo_native_tools
