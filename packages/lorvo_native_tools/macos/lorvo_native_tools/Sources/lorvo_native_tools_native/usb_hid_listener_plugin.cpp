/*
 * Serves the HID method channel and wires three event channels to stream handlers that all share
 * one HID platform. Registration creates the plug-in, its four channels and its handlers. Each
 * method call is served by a fresh HidDeviceListenerService, and its arguments are checked before
 * any device is touched.
 */
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "lorvo_native_tools_native/hid_arguments.h"

#include <stdexcept>

namespace lorvo_native_tools {

// Inside the initializer list `system` is the parameter. It is copied into the member and then
// passed to each handler, so all four hold the same platform; moving it into the member would
// leave the handlers an empty pointer.
UsbHidListenerPlugin::UsbHidListenerPlugin(std::shared_ptr<platform::HidPlatform> system)
    : system(system), keyHandler(std::make_shared<HidKeyStreamHandler>(system)),
      reportHandler(std::make_shared<HidReportStreamHandler>(system)),
      connectionHandler(std::make_shared<HidConnectionStreamHandler>(system)) {}

UsbHidListenerPlugin::~UsbHidListenerPlugin() = default;

// The overload's returned plug-in is dropped here; the registrar keeps it alive.
void UsbHidListenerPlugin::registerWith(engine::PluginRegistrar &registrar) {
  std::shared_ptr<platform::HidPlatform> system =
      registrar.services().find<platform::HidPlatform>();
  if (!system) {
    throw std::logic_error("UsbHidListenerPlugin: no HID system is installed");
  }
  registerWith(registrar, std::move(system));
}

std::shared_ptr<UsbHidListenerPlugin>
UsbHidListenerPlugin::registerWith(engine::PluginRegistrar &registrar,
                                   std::shared_ptr<platform::HidPlatform> system) {
  auto plugin = std::make_shared<UsbHidListenerPlugin>(std::move(system));
  engine::BinaryMessenger &messenger = registrar.messenger();
  plugin->eventChannel = std::make_unique<engine::EventChannel>(kEventChannel, messenger);
  // Each event channel gets a handler the plug-in already owns, and the plug-in's shared pointers
  // keep those handlers alive while the channels use them.
  plugin->eventChannel->setStreamHandler(plugin->keyHandler);
  plugin->reportChannel = std::make_unique<engine::EventChannel>(kReportChannel, messenger);
  plugin->reportChannel->setStreamHandler(plugin->reportHandler);
  plugin->connectionChannel = std::make_unique<engine::EventChannel>(kConnectionChannel, messenger);
  plugin->connectionChannel->setStreamHandler(plugin->connectionHandler);
  plugin->methodChannel = std::make_unique<engine::MethodChannel>(kMethodChannel, messenger);
  // The method channel is owned by the plug-in, so a weak pointer keeps it from holding its
  // plug-in alive; calls after the plug-in is gone answer not-implemented.
  std::weak_ptr<UsbHidListenerPlugin> weak = plugin;
  plugin->methodChannel->setMethodCallHandler(
      [weak](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        if (auto self = weak.lock()) {
          self->handle(call, std::move(result));
        } else {
          result->notImplemented();
        }
      });
  registrar.addPlugin(plugin);
  return plugin;
}

void UsbHidListenerPlugin::handle(const engine::MethodCall &call,
                                  std::unique_ptr<engine::MethodResult> result) {
  // Device access uses no state of the instance: a short-lived service serves each call.
  HidDeviceListenerService service(system);
  if (call.method == "isDeviceConnected") {
    // Missing or unusable vendorId/productId answer BAD_ARGS before any device is looked at.
    const std::optional<HidDeviceArguments> device = HidDeviceArguments::from(call.arguments);
    if (!device) {
      result->error("BAD_ARGS", "Missing vendorId/productId");
      return;
    }
    result->success(service.isDeviceConnected(device->vendorId, device->productId));
    return;
  }
  if (call.method == "listDevices") {
    result->success(engine::Value(service.listDevices()));
    return;
  }
  if (call.method == "sendData") {
    const std::optional<HidDeviceArguments> device = HidDeviceArguments::from(call.arguments);
    const engine::ValueMap *arguments = textKeyedArguments(call.arguments);
    // With no text-keyed argument map there is no data, and the call fails with BAD_ARGS just like
    // a missing vendor or product.
    const engine::Value *data =
        arguments != nullptr ? arguments->find(std::string("data")) : nullptr;
    if (!device || data == nullptr || !data->isBytes()) {
      result->error("BAD_ARGS", "Missing vendorId/productId/data");
      return;
    }
    // An interface number of another type counts as not given.
    const std::optional<std::int64_t> interfaceNumber =
        integerArgument(*arguments, "interfaceNumber");
    // A given interface number goes to the service as is; when it is absent the service receives
    // no interface.
    result->success(
        service.sendData(device->vendorId, device->productId, interfaceNumber, data->asBytes()));
    return;
  }
  // Any other method name answers not-implemented.
  result->notImplemented();
}

} // namespace lorvo_native_tools
