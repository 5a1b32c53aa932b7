/*
 * Declares the channel-backed LorvoNativeToolsPlatform. The constructor makes five channels on one
 * messenger: a method channel for HID calls, three event channels for key events, input reports
 * and device-list changes, and a method channel for permission queries. Method calls answer as
 * tasks. Listens return ChannelStream objects whose subscriptions belong to the stream, not to
 * this object.
 */
#pragma once

#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

namespace lorvo_native_tools {

// LorvoNativeToolsPlatform over the channels "lorvo_native_tools/usb_hid_method",
// "…/usb_hid_event", "…/usb_hid_report", "…/usb_hid_connection" and
// "lorvo_native_tools/macos_permissions". Its streams may outlive it, not the engine.
class MethodChannelLorvoNativeTools : public LorvoNativeToolsPlatform {
public:
  explicit MethodChannelLorvoNativeTools(engine::BinaryMessenger &messenger);

  QCoro::Task<bool> sendUsbHidData(std::int64_t vendorId, std::int64_t productId,
                                   std::int64_t interfaceNumber,
                                   std::vector<std::int64_t> data) override;
  QCoro::Task<UsbHidDeviceList> listUsbHidDevices() override;
  std::unique_ptr<ChannelStream<UsbHidKeyEvent>> listenUsbHid(std::int64_t vendorId,
                                                              std::int64_t productId) override;
  std::unique_ptr<ChannelStream<UsbHidReportEvent>>
  listenUsbHidReports(std::int64_t vendorId, std::int64_t productId) override;
  std::unique_ptr<ChannelStream<UsbHidDeviceList>> watchUsbHidDevices() override;

  QCoro::Task<bool> isMicrophonePermissionGranted() override;
  QCoro::Task<bool> requestMicrophoneAccess() override;
  QCoro::Task<bool> isAccessibilityTrusted() override;
  QCoro::Task<bool> isInputMonitoringEnabled() override;
  QCoro::Task<PermissionReasons> permissionReasons() override;
  QCoro::Task<> openAccessibilitySettings() override;


private:
  // Shared by the four boolean permission queries: it calls the named method without arguments and
  // reduces the answer to a boolean.
  QCoro::Task<bool> askPermission(std::string method);

  // One channel per host channel name, all on the messenger given to the constructor.
  engine::MethodChannel hidMethods_;
  engine::EventChannel hidEvents_;
  engine::EventChannel hidReports_;
  engine::EventChannel hidConnection_;
  engine::MethodChannel permissions_;
};

} // namespace lorvo_native_tools
