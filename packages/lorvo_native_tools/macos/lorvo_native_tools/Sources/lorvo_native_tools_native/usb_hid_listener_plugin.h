#pragma once

#include "lorvo_native_tools_native/hid_device_listener_service.h"
#include "lorvo_native_tools_native/hid_device_stream_handler.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <memory>

namespace lorvo_native_tools {

// The host end of the HID channels:
//   "lorvo_native_tools/usb_hid_method": "isDeviceConnected", "listDevices", "sendData";
//   "lorvo_native_tools/usb_hid_event": element values of the device named at listen;
//   "lorvo_native_tools/usb_hid_report": raw input reports of the device named at listen;
//   "lorvo_native_tools/usb_hid_connection": the device list at listen and on every change.
// Main thread only.
class UsbHidListenerPlugin : public engine::Plugin {
public:
  static constexpr const char *kMethodChannel = "lorvo_native_tools/usb_hid_method";
  static constexpr const char *kEventChannel = "lorvo_native_tools/usb_hid_event";
  static constexpr const char *kReportChannel = "lorvo_native_tools/usb_hid_report";
  static constexpr const char *kConnectionChannel = "lorvo_native_tools/usb_hid_connection";

  explicit UsbHidListenerPlugin(std::shared_ptr<platform::HidPlatform> system);
  ~UsbHidListenerPlugin() override;
  UsbHidListenerPlugin(const UsbHidListenerPlugin &) = delete;
  UsbHidListenerPlugin &operator=(const UsbHidListenerPlugin &) = delete;

  // Creates one plug-in with its three stream handlers and the four channels on the
  // registrar's messenger; the registrar keeps it for the run. The HID system is the one
  // installed in the registrar's services (the host installs it before registering); throws
  // std::logic_error when there is none.
  static void registerWith(engine::PluginRegistrar &registrar);
  // The same with a given HID system; returns the plug-in the registrar keeps.
  static std::shared_ptr<UsbHidListenerPlugin>
  registerWith(engine::PluginRegistrar &registrar, std::shared_ptr<platform::HidPlatform> system);

  void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

  HidKeyStreamHandler &keys() { return *keyHandler; }
  HidReportStreamHandler &reports() { return *reportHandler; }
  HidConnectionStreamHandler &connections() { return *connectionHandler; }

private:
  std::shared_ptr<platform::HidPlatform> system;
  std::unique_ptr<engine::MethodChannel> methodChannel;
  std::shared_ptr<HidKeyStreamHandler> keyHandler;
  std::shared_ptr<HidReportStreamHandler> reportHandler;
  std::shared_ptr<HidConnectionStreamHandler> connectionHandler;
  std::unique_ptr<engine::EventChannel> eventChannel;
  std::unique_ptr<engine::EventChannel> reportChannel;
  std::unique_ptr<engine::EventChannel> connectionChannel;
};

} // namespace lorvo_native_tools
