/*
 * Connects HotkeyListenerService to two engine channels. registerWith fetches the installed key
 * monitor and accessibility platforms, builds a plug-in that owns a new service, and attaches an
 * event channel and a method channel whose handlers hold the plug-in only weakly. onListen parses
 * "keyCodes", records each key's sink in the sinks map and registers the key with the service.
 * Delivery looks up the sink at that moment. onCancel and clearHotkeyListeners remove keys from
 * both the map and the service, so the sinks map is the record of which listen owns each key.
 */
#include "lorvo_native_tools_native/hotkey_listener_plugin.h"

#include "engine/value.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_native_tools {
namespace {

// The "keyCodes" of a map with text keys: a list of integers from 0 to 65535.
std::optional<std::vector<std::uint16_t>> keyCodesOf(const engine::Value &arguments) {
  const engine::ValueMap *map = arguments.ifMap();
  if (map == nullptr) {
    return std::nullopt;
  }
  // A single key that is not text rejects the whole map, even when "keyCodes" is present.
  for (const auto &[key, value] : *map) {
    if (!key.isString()) {
      return std::nullopt;
    }
  }
  const engine::Value *keyCodes = map->find(std::string("keyCodes"));
  const engine::ValueList *list = keyCodes != nullptr ? keyCodes->ifList() : nullptr;
  if (list == nullptr) {
    return std::nullopt;
  }
  std::vector<std::uint16_t> codes;
  for (const engine::Value &element : *list) {
    const std::int64_t *code = element.ifInt();
    // Example: [0, 49, 65535] yields those three codes, while [0, 70000] or [0, "a"] rejects the
    // whole list, so a partial set is never returned. An empty list is accepted and yields no
    // codes.
    if (code == nullptr || *code < 0 || *code > 0xFFFF) {
      return std::nullopt;
    }
    codes.push_back(static_cast<std::uint16_t>(*code));
  }
  return codes;
}

// The event channel keeps its stream handler; this one refers to the plug-in weakly, so that
// the plug-in and the channels it owns do not keep each other alive.
class WeakStreamHandler : public engine::StreamHandler {
public:
  explicit WeakStreamHandler(std::weak_ptr<HotkeyListenerPlugin> plugin)
      : plugin_(std::move(plugin)) {}

  std::optional<engine::ErrorReply> onListen(const engine::Value &arguments,
                                             std::shared_ptr<engine::EventSink> sink) override {
    // Once the plug-in is gone, listens and cancels succeed and do nothing.
    if (auto plugin = plugin_.lock()) {
      return plugin->onListen(arguments, std::move(sink));
    }
    return std::nullopt;
  }
  std::optional<engine::ErrorReply>
  onCancel(const engine::Value &arguments,
           const std::shared_ptr<engine::EventSink> &sink) override {
    if (auto plugin = plugin_.lock()) {
      return plugin->onCancel(arguments, sink);
    }
    return std::nullopt;
  }

private:
  std::weak_ptr<HotkeyListenerPlugin> plugin_;
};

// The host installs the platform services (its backend table) before any plug-in registers.
template <typename Service>
std::shared_ptr<Service> installed(engine::ServiceRegistry &services, const char *what) {
  std::shared_ptr<Service> service = services.find<Service>();
  if (!service) {
    // Registration fails with std::logic_error when a platform service is missing, before any
    // plug-in or channel is created.
    throw std::logic_error(std::string("HotkeyListenerPlugin: no ") + what +
                           " service is installed");
  }
  return service;
}

} // namespace

HotkeyListenerPlugin::HotkeyListenerPlugin(std::shared_ptr<HotkeyListenerService> service)
    : service(std::move(service)) {}

void HotkeyListenerPlugin::registerWith(engine::PluginRegistrar &registrar) {
  auto keyMonitors = installed<platform::KeyMonitorsPlatform>(registrar.services(), "key monitor");
  auto accessibility =
      installed<platform::AccessibilityPlatform>(registrar.services(), "accessibility");

  auto plugin = std::make_shared<HotkeyListenerPlugin>(
      std::make_shared<HotkeyListenerService>(std::move(keyMonitors), std::move(accessibility)));
  // Both channel handlers capture this weak pointer; the registrar receives the only strong
  // reference at the end.
  std::weak_ptr<HotkeyListenerPlugin> weak = plugin;
  plugin->eventChannel =
      std::make_unique<engine::EventChannel>(kEventChannel, registrar.messenger());
  plugin->eventChannel->setStreamHandler(std::make_shared<WeakStreamHandler>(weak));
  plugin->methodChannel =
      std::make_unique<engine::MethodChannel>(kMethodChannel, registrar.messenger());
  plugin->methodChannel->setMethodCallHandler(
      [weak](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        if (auto self = weak.lock()) {
          self->handle(call, std::move(result));
        } else {
          // After the plug-in is gone, every call is answered as not implemented.
          result->notImplemented();
        }
      });
  registrar.addPlugin(std::move(plugin));
}

void HotkeyListenerPlugin::handle(const engine::MethodCall &call,
                                  std::unique_ptr<engine::MethodResult> result) {
  if (call.method != "clearHotkeyListeners") {
    result->notImplemented();
    return;
  }
  // Every key is removed from the service before the map is cleared, so the service stops
  // monitoring once none remain.
  for (const auto &[keyCode, sink] : sinks) {
    service->removeListener(keyCode);
  }
  sinks.clear();
  result->success();
}

std::optional<engine::ErrorReply>
HotkeyListenerPlugin::onListen(const engine::Value &arguments,
                               std::shared_ptr<engine::EventSink> sink) {
  const std::optional<std::vector<std::uint16_t>> keyCodes = keyCodesOf(arguments);
  if (!keyCodes) {
    return engine::ErrorReply{"BAD_ARGS", "Missing keyCodes", engine::Value()};
  }
  // Each key callback holds the plug-in weakly, so the service's handlers never keep the plug-in
  // alive.
  std::weak_ptr<HotkeyListenerPlugin> weak = weak_from_this();
  for (std::uint16_t keyCode : *keyCodes) {
    // A key that is already listened to moves to this sink, and addListener replaces its handler.
    sinks[keyCode] = sink;
    service->addListener(keyCode, [weak](std::uint16_t code, const std::string &status) {
      auto self = weak.lock();
      if (!self) {
        return;
      }
      // The sink is looked up at delivery time: a key cancelled after its event was queued sends
      // nothing, and a key taken over goes to the newer sink. Example: key 49 pressed sends
      // {"keyCode": 49, "status": "down"}.
      auto entry = self->sinks.find(code);
      if (entry != self->sinks.end()) {
        entry->second->success(engine::Value(
            engine::ValueMap{{"keyCode", static_cast<std::int64_t>(code)}, {"status", status}}));
      }
    });
  }
  return std::nullopt;
}

std::optional<engine::ErrorReply>
HotkeyListenerPlugin::onCancel(const engine::Value &arguments,
                               const std::shared_ptr<engine::EventSink> &sink) {
  const std::optional<std::vector<std::uint16_t>> keyCodes = keyCodesOf(arguments);
  if (!keyCodes) {
    return std::nullopt;
  }
  for (std::uint16_t keyCode : *keyCodes) {
    auto entry = sinks.find(keyCode);
    // A key that a newer listen took over stays with that listen.
    if (entry == sinks.end() || entry->second != sink) {
      continue;
    }
    sinks.erase(entry);
    // Removing the last monitored key lets the service release its key monitors.
    service->removeListener(keyCode);
  }
  return std::nullopt;
}

} // namespace lorvo_native_tools
