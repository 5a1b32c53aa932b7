#pragma once

#include "lorvo_native_tools_native/hid_arguments.h"
#include "lorvo_native_tools_native/hid_device_listener_service.h"

#include "engine/event_channel.h"

#include <map>
#include <memory>
#include <string>

namespace lorvo_native_tools {

// Serves listens that name one device by {"vendorId", "productId"}: one running service per
// device key, each sending to the sink of the listen that started it. A second listen with the
// same key replaces the first (its service is stopped). A cancel ends the entry of its key only
// when that entry belongs to the cancelled listen, because a rebuilt application core listens
// anew before it cancels its old subscription. A device that stops delivering while attached
// ends its listen: the error event kDeviceSilentCode, whose message names the node, then the end
// of the stream. Every service is stopped before it is let go. Main thread only.
class HidDeviceStreamHandler : public engine::StreamHandler {
public:
  explicit HidDeviceStreamHandler(std::shared_ptr<platform::HidPlatform> system);
  ~HidDeviceStreamHandler() override;

  std::optional<engine::ErrorReply> onListen(const engine::Value &arguments,
                                             std::shared_ptr<engine::EventSink> sink) override;
  std::optional<engine::ErrorReply>
  onCancel(const engine::Value &arguments, const std::shared_ptr<engine::EventSink> &sink) override;

  // The number of device keys being served.
  std::size_t listenerCount() const { return listeners.size(); }

  // The error event that ends a listen whose device stopped delivering while attached.
  static constexpr const char *kDeviceSilentCode = "HID_DEVICE_SILENT";

protected:
  // Starts `service` for the device, sending to `sink`, with `onEnd` as its end handler.
  virtual void start(HidDeviceListenerService &service, const HidDeviceArguments &device,
                     const std::shared_ptr<engine::EventSink> &sink,
                     HidDeviceListenerService::EndHandler onEnd) = 0;

private:
  struct Listener {
    std::unique_ptr<HidDeviceListenerService> service;
    std::shared_ptr<engine::EventSink> sink;
  };

  // Ends the listen of `sink` under `key`, if it is still served, after its device fell silent.
  void endListen(const std::string &key, const std::shared_ptr<engine::EventSink> &sink,
                 const std::string &message);

  std::shared_ptr<platform::HidPlatform> system;
  std::map<std::string, Listener> listeners;
};

// "lorvo_native_tools/usb_hid_event": the element values of the device named at listen, as
// {"usage", "usagePage", "value", and the element information}.
class HidKeyStreamHandler : public HidDeviceStreamHandler {
public:
  using HidDeviceStreamHandler::HidDeviceStreamHandler;

protected:
  void start(HidDeviceListenerService &service, const HidDeviceArguments &device,
             const std::shared_ptr<engine::EventSink> &sink,
             HidDeviceListenerService::EndHandler onEnd) override;
};

// "lorvo_native_tools/usb_hid_report": the raw input reports of the device named at listen, as
// {"data": [<byte>, ...]}.
class HidReportStreamHandler : public HidDeviceStreamHandler {
public:
  using HidDeviceStreamHandler::HidDeviceStreamHandler;

protected:
  void start(HidDeviceListenerService &service, const HidDeviceArguments &device,
             const std::shared_ptr<engine::EventSink> &sink,
             HidDeviceListenerService::EndHandler onEnd) override;
};

// "lorvo_native_tools/usb_hid_connection": the whole device list at listen and again after
// every attach or detach. One service, one sink: a new listen takes over, and a cancel ends
// monitoring only when it ends the listen being served.
class HidConnectionStreamHandler : public engine::StreamHandler {
public:
  explicit HidConnectionStreamHandler(std::shared_ptr<platform::HidPlatform> system);
  ~HidConnectionStreamHandler() override;

  std::optional<engine::ErrorReply> onListen(const engine::Value &arguments,
                                             std::shared_ptr<engine::EventSink> sink) override;
  std::optional<engine::ErrorReply>
  onCancel(const engine::Value &arguments, const std::shared_ptr<engine::EventSink> &sink) override;

  bool isMonitoring() const { return service.isRunning(); }

private:
  HidDeviceListenerService service;
  std::shared_ptr<engine::EventSink> sink;
};

} // namespace lorvo_native_tools
