#pragma once

#include "engine/codec.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "platform/key_monitors/key_monitors_platform.h"
#include "runtime/lifetime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace chordwatch {

// Sends every key down, key up, automatic repeat and modifier change that reaches the
// application's own windows or any other application on "chordwatch/events", as
// {"key": <macOS key code>, "type": "down" | "up" | "repeat"}. It filters nothing; matching a
// hotkey is the application's work. "chordwatch/methods" serves no method.
//
// Everything runs on the main thread: the engine's calls and the key events alike. The listens to
// the key streams end with the plug-in.
class ChordwatchPlugin : public engine::Plugin,
                         public engine::StreamHandler,
                         public std::enable_shared_from_this<ChordwatchPlugin> {
public:
  // A modifier key that flags-changed events are reported for.
  struct ModifierKey {
    std::uint64_t flag;      // the device-independent modifier flag of the key
    std::int64_t reportCode; // the "key" that is sent for it
  };

  explicit ChordwatchPlugin(std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors);
  ~ChordwatchPlugin() override;
  ChordwatchPlugin(const ChordwatchPlugin &) = delete;
  ChordwatchPlugin &operator=(const ChordwatchPlugin &) = delete;

  // Creates "chordwatch/methods" and "chordwatch/events" on the registrar's messenger and one
  // plug-in that serves both; the registrar keeps them for the run. The key monitors are the
  // ones installed in the registrar's services (the host's backend table installs them before
  // any plug-in); throws std::logic_error when there are none.
  static void registerWith(engine::PluginRegistrar &registrar);

  // Every method call is answered "not implemented".
  void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

  // Starts sending to `sink` the events of the local and the global key stream. Never refuses.
  std::optional<engine::ErrorReply> onListen(const engine::Value &arguments,
                                             std::shared_ptr<engine::EventSink> sink) override;
  // Ends the listen of `sink`: when it is the one being served, ends both stream listens and
  // forgets the sink. A cancel of an older listen, which a newer listen has already replaced,
  // changes nothing. Never fails.
  std::optional<engine::ErrorReply>
  onCancel(const engine::Value &arguments, const std::shared_ptr<engine::EventSink> &sink) override;

private:
  void handle(const platform::KeyEvent &event);
  void handleFlagsChanged(const platform::KeyEvent &event);
  void send(std::int64_t key, const char *type);

  std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors;

  std::shared_ptr<engine::EventSink> eventSink;
  const std::map<std::uint16_t, ModifierKey> modifierKeyMap;
  // Owns the listens to the key streams of the sink served now; declared last, so they end
  // before what they use goes.
  runtime::Lifetime listening;
};

} // namespace chordwatch
