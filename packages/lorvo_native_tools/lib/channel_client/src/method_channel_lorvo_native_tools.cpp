/*
 * Implements the channel platform. Method calls build argument maps, await the host's answer and
 * reduce it: booleans through booleanAnswer, device lists and reasons through their parsers. All
 * three listens go through listenParsed. It wraps an event-channel listen in a ChannelStream that
 * publishes each parsed event. Parse failures and host error events go to the uncaught-error
 * handler while the stream goes on. Errors from a call itself propagate out of its task.
 */
#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"

#include "lorvo_native_tools/channel_data_error.h"

#include "runtime/tasks.h"

#include <stdexcept>

namespace lorvo_native_tools {
namespace {

// Anything but a boolean, a missing answer included, counts as false.
bool booleanAnswer(const engine::Value &answer) {
  // For example, null, the integer 1 and the text "true" all give false.
  const bool *value = answer.ifBool();
  return value != nullptr && *value;
}

engine::Value deviceArguments(std::int64_t vendorId, std::int64_t productId) {
  return engine::Value(engine::ValueMap{{"vendorId", vendorId}, {"productId", productId}});
}

// The channel name goes into the report's context, as in "the stream of
// lorvo_native_tools/usb_hid_event".
void reportStreamError(std::exception_ptr error, const std::string &channel) {
  runtime::reportUncaughtError(std::move(error), "the stream of " + channel);
}

// Listens on `channel` and parses each event with `parse` into the stream.
template <typename T, typename Parse>
std::unique_ptr<ChannelStream<T>> listenParsed(engine::EventChannel &channel,
                                               const engine::Value &arguments, Parse parse) {
  // The stream exists before the listen starts, so the callbacks already have a target. A raw
  // pointer to its values is enough because the subscription is destroyed first.
  auto stream = std::make_unique<ChannelStream<T>>();
  engine::Stream<T> *values = &stream->values();
  // The name is copied into the callbacks so they never refer back to the channel object.
  const std::string name = channel.name();
  engine::EventCallbacks callbacks;
  // The subscription lives in the stream object and ends before its values, so `values` is
  // alive whenever a callback runs.
  callbacks.onEvent = [values, parse, name](const engine::Value &event) {
    // Catching everything keeps one malformed event from escaping into the channel's dispatch;
    // later events are still delivered.
    try {
      values->publish(parse(event));
    } catch (...) {
      reportStreamError(std::current_exception(), name);
    }
  };
  callbacks.onError = [name](const engine::ErrorReply &error) {
    // Host error events are wrapped as PlatformException, the same type that failed method calls
    // raise.
    reportStreamError(std::make_exception_ptr(engine::PlatformException(error)), name);
  };
  // The stream now owns the subscription, so destroying the stream cancels the listen.
  stream->attach(channel.listen(arguments, std::move(callbacks)));
  return stream;
}

} // namespace

MethodChannelLorvoNativeTools::MethodChannelLorvoNativeTools(engine::BinaryMessenger &messenger)
    : hidMethods_("lorvo_native_tools/usb_hid_method", messenger),
      hidEvents_("lorvo_native_tools/usb_hid_event", messenger),
      hidReports_("lorvo_native_tools/usb_hid_report", messenger),
      hidConnection_("lorvo_native_tools/usb_hid_connection", messenger),
      permissions_("lorvo_native_tools/macos_permissions", messenger) {}

QCoro::Task<bool> MethodChannelLorvoNativeTools::sendUsbHidData(std::int64_t vendorId,
                                                                std::int64_t productId,
                                                                std::int64_t interfaceNumber,
                                                                std::vector<std::int64_t> data) {
  engine::Bytes bytes;
  bytes.reserve(data.size());
  for (std::int64_t value : data) {
    // Only the low 8 bits are kept: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  }
  engine::ValueMap arguments;
  arguments.set("vendorId", vendorId);
  arguments.set("productId", productId);
  arguments.set("interfaceNumber", interfaceNumber);
  arguments.set("data", std::move(bytes));
  // A host error or a missing channel throws here and leaves the task as an exception.
  const engine::Value answer = co_await hidMethods_.call("sendData", std::move(arguments));
  co_return booleanAnswer(answer);
}

QCoro::Task<UsbHidDeviceList> MethodChannelLorvoNativeTools::listUsbHidDevices() {
  const engine::Value answer = co_await hidMethods_.call("listDevices");
  // A null answer counts as no devices, because listFromValue would throw for anything that is not
  // a list.
  if (answer.isNull()) {
    co_return UsbHidDeviceList{};
  }
  UsbHidDeviceList devices = UsbHidDeviceInfo::listFromValue(answer);
  co_return devices;
}

std::unique_ptr<ChannelStream<UsbHidKeyEvent>>
MethodChannelLorvoNativeTools::listenUsbHid(std::int64_t vendorId, std::int64_t productId) {
  return listenParsed<UsbHidKeyEvent>(hidEvents_, deviceArguments(vendorId, productId),
                                      &UsbHidKeyEvent::fromValue);
}

std::unique_ptr<ChannelStream<UsbHidReportEvent>>
MethodChannelLorvoNativeTools::listenUsbHidReports(std::int64_t vendorId, std::int64_t productId) {
  return listenParsed<UsbHidReportEvent>(hidReports_, deviceArguments(vendorId, productId),
                                         &UsbHidReportEvent::fromValue);
}

std::unique_ptr<ChannelStream<UsbHidDeviceList>>
MethodChannelLorvoNativeTools::watchUsbHidDevices() {
  // The connection channel is listened to with a null argument: it watches all devices, not one.
  return listenParsed<UsbHidDeviceList>(hidConnection_, engine::Value(),
                                        &UsbHidDeviceInfo::listFromValue);
}

// The method name is taken by value so the coroutine frame keeps its own copy across the
// suspension; a reference would point at the callers' temporary strings.
QCoro::Task<bool> MethodChannelLorvoNativeTools::askPermission(std::string method) {
  const engine::Value answer = co_await permissions_.call(method);
  co_return booleanAnswer(answer);
}

// Not a coroutine itself: it hands back askPermission's task unchanged.
QCoro::Task<bool> MethodChannelLorvoNativeTools::isMicrophonePermissionGranted() {
  return askPermission("isMicrophonePermissionGranted");
}

QCoro::Task<bool> MethodChannelLorvoNativeTools::requestMicrophoneAccess() {
  return askPermission("requestMicrophoneAccess");
}

QCoro::Task<bool> MethodChannelLorvoNativeTools::isAccessibilityTrusted() {
  return askPermission("isAccessibilityTrusted");
}

QCoro::Task<bool> MethodChannelLorvoNativeTools::isInputMonitoringEnabled() {
  return askPermission("isInputMonitoringEnabled");
}

QCoro::Task<PermissionReasons> MethodChannelLorvoNativeTools::permissionReasons() {
  const engine::Value answer = co_await permissions_.call("permissionReasons");
  // A null answer gives empty reasons; a malformed answer throws ChannelDataError out of the task.
  PermissionReasons reasons = PermissionReasons::fromValue(answer);
  co_return reasons;
}

QCoro::Task<> MethodChannelLorvoNativeTools::openAccessibilitySettings() {
  // The answer is discarded; only a failure reaches the caller.
  co_await permissions_.call("openAccessibilitySettings");
}

} // namespace lorvo_native_tools
