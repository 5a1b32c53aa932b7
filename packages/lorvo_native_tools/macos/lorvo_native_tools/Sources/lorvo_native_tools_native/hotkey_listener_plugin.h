#pragma once

#include "lorvo_native_tools_native/hotkey_listener_service.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace lorvo_native_tools {

// Reports presses and releases of the keys a listen names, as {"keyCode": <macOS key code>,
// "status": "down" | "up"}, on "lorvo_native_tools/keyboard_listener_event"; the listen's
// arguments are {"keyCodes": [<0 to 65535>, ...]}. "clearHotkeyListeners" on
// "lorvo_native_tools/keyboard_listener_method" forgets every key. The application does not use
// these channels (its hotkey runs on chordwatch); they are served all the same.
//
// Each key is sent to the newest listen that named it. A cancel ends only the keys that its own
// listen still holds, so a listen that replaced it keeps running. Main thread only.
class HotkeyListenerPlugin : public engine::Plugin,
                             public std::enable_shared_from_this<HotkeyListenerPlugin> {
public:
  static constexpr const char *kEventChannel = "lorvo_native_tools/keyboard_listener_event";
  static constexpr const char *kMethodChannel = "lorvo_native_tools/keyboard_listener_method";

  explicit HotkeyListenerPlugin(std::shared_ptr<HotkeyListenerService> service);
  HotkeyListenerPlugin(const HotkeyListenerPlugin &) = delete;
  HotkeyListenerPlugin &operator=(const HotkeyListenerPlugin &) = delete;

  // Creates one plug-in with its two channels on the registrar's messenger and lets the
  // registrar keep it. The key monitors and the accessibility service are the ones installed in
  // the registrar's services, else new ones of the chosen backend, installed there.
  static void registerWith(engine::PluginRegistrar &registrar);

  // "clearHotkeyListeners" answers no value; every other method is not implemented.
  void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

  // Refuses arguments without a valid "keyCodes" list with "BAD_ARGS" / "Missing keyCodes".
  std::optional<engine::ErrorReply> onListen(const engine::Value &arguments,
                                             std::shared_ptr<engine::EventSink> sink);
  // Forgets the named keys that are still sent to `sink`. Invalid arguments change nothing.
  std::optional<engine::ErrorReply> onCancel(const engine::Value &arguments,
                                             const std::shared_ptr<engine::EventSink> &sink);

private:
  std::unique_ptr<engine::EventChannel> eventChannel;
  std::unique_ptr<engine::MethodChannel> methodChannel;
  std::shared_ptr<HotkeyListenerService> service;
  std::map<std::uint16_t, std::shared_ptr<engine::EventSink>> sinks;
};

} // namespace lorvo_native_tools
