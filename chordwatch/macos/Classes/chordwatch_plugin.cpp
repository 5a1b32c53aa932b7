#include "chordwatch_plugin.h"

#include "engine/value.h"
#include "platform/key_events/key_event.h"

#include <stdexcept>

namespace chordwatch {
namespace {

using platform::KeyEvent;
using platform::KeyEventType;
namespace flags = platform::modifier_flags;

const char *const kMethodChannel = "chordwatch/methods";
const char *const kEventChannel = "chordwatch/events";

std::map<std::uint16_t, ChordwatchPlugin::ModifierKey> buildModifierKeyMap() {
  return {
      {54, {flags::kCommand, 54}},  // right Command
      {55, {flags::kCommand, 55}},  // left Command
      {56, {flags::kShift, 56}},    // left Shift
      {60, {flags::kShift, 60}},    // right Shift
      {57, {flags::kCapsLock, 57}}, // Caps Lock
      {58, {flags::kOption, 58}},   // left Option
      {61, {flags::kOption, 61}},   // right Option
      {59, {flags::kControl, 59}},  // left Control
      {62, {flags::kControl, 62}},  // right Control
      {63, {flags::kFunction, 63}}, // fn
  };
}

// The registrar keeps plug-in objects only; the channels must live as long, because a
// destroyed channel takes its handler off the messenger.
struct ChordwatchChannels : engine::Plugin {
  ChordwatchChannels(engine::BinaryMessenger &messenger)
      : methods(kMethodChannel, messenger), events(kEventChannel, messenger) {}
  engine::MethodChannel methods;
  engine::EventChannel events;
};

} // namespace

ChordwatchPlugin::ChordwatchPlugin(std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors)
    : keyMonitors(std::move(keyMonitors)), modifierKeyMap(buildModifierKeyMap()) {}

ChordwatchPlugin::~ChordwatchPlugin() = default;

void ChordwatchPlugin::registerWith(engine::PluginRegistrar &registrar) {
  std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors =
      registrar.services().find<platform::KeyMonitorsPlatform>();
  if (!keyMonitors) {
    throw std::logic_error("chordwatch: no key monitor service is installed; the host installs "
                           "the platform services before its plug-ins");
  }

  auto channels = std::make_shared<ChordwatchChannels>(registrar.messenger());
  auto plugin = std::make_shared<ChordwatchPlugin>(std::move(keyMonitors));
  registrar.addPlugin(plugin);
  std::weak_ptr<ChordwatchPlugin> weak = plugin;
  channels->methods.setMethodCallHandler(
      [weak](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        if (auto self = weak.lock()) {
          self->handle(call, std::move(result));
        } else {
          result->notImplemented();
        }
      });
  channels->events.setStreamHandler(plugin);
  registrar.addPlugin(std::move(channels));
}

void ChordwatchPlugin::handle(const engine::MethodCall &,
                              std::unique_ptr<engine::MethodResult> result) {
  result->notImplemented();
}

std::optional<engine::ErrorReply>
ChordwatchPlugin::onListen(const engine::Value &, std::shared_ptr<engine::EventSink> sink) {
  eventSink = std::move(sink);
  // A listen without a cancel before it: the earlier pair goes, so that no key is sent twice.
  listening.end();
  auto onKey = [this](const KeyEvent &event) { handle(event); };
  keyMonitors->localKeyEvents().listen(listening, onKey);
  keyMonitors->globalKeyEvents().listen(listening, onKey);
  return std::nullopt;
}

std::optional<engine::ErrorReply>
ChordwatchPlugin::onCancel(const engine::Value &, const std::shared_ptr<engine::EventSink> &sink) {
  if (sink != eventSink) {
    return std::nullopt;
  }
  listening.end();
  eventSink = nullptr;
  return std::nullopt;
}

void ChordwatchPlugin::handle(const KeyEvent &event) {
  switch (event.type) {
  case KeyEventType::KeyDown:
    send(event.keyCode, event.isRepeat ? "repeat" : "down");
    return;
  case KeyEventType::KeyUp:
    send(event.keyCode, "up");
    return;
  case KeyEventType::FlagsChanged:
    handleFlagsChanged(event);
    return;
  }
}

void ChordwatchPlugin::handleFlagsChanged(const KeyEvent &event) {
  auto entry = modifierKeyMap.find(event.keyCode);
  if (entry == modifierKeyMap.end()) {
    return;
  }
  const ModifierKey &key = entry->second;
  // Each key reports its own state, as the monitors read it from the press and the release of
  // that very key: a key of a pair by its device-dependent flag (the pair's shared flag stays
  // set while the other key is held), Caps Lock by its lock, fn by its flag.
  const std::uint64_t deviceFlag = platform::deviceModifierFlagOf(event.keyCode);
  const std::uint64_t ownFlag = deviceFlag != 0 ? deviceFlag : key.flag;
  const char *type = (event.modifierFlags & ownFlag) != 0 ? "down" : "up";
  send(key.reportCode, type);
}

void ChordwatchPlugin::send(std::int64_t key, const char *type) {
  if (eventSink) {
    eventSink->success(engine::Value(engine::ValueMap{{"key", key}, {"type", type}}));
  }
}

} // namespace chordwatch
