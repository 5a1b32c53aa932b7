#include "chordwatch/models/hotkey_event.h"

#include "chordwatch/utils/physical_keyboard_helper.h"

namespace chordwatch {

const char *toString(HotkeyEventType type) {
  switch (type) {
  case HotkeyEventType::down:
    return "down";
  case HotkeyEventType::up:
    return "up";
  case HotkeyEventType::repeat:
    return "repeat";
  }
  return "?";
}

HotkeyEvent HotkeyEvent::fromMap(const engine::Value &value) {
  const engine::ValueMap *map = value.ifMap();
  if (map == nullptr) {
    throw HotkeyEventFormatError("A hotkey event must be a map");
  }
  const engine::Value *key = map->find(std::string("key"));
  const std::int64_t *code = key != nullptr ? key->ifInt() : nullptr;
  if (code == nullptr) {
    throw HotkeyEventFormatError("The key of a hotkey event must be an integer");
  }
  const engine::Value *typeValue = map->find(std::string("type"));
  const std::string *type = typeValue != nullptr ? typeValue->ifString() : nullptr;
  HotkeyEvent event;
  event.key = PhysicalKeyboardHelper::fromPlatformKeyCode(*code);
  if (type != nullptr && *type == "down") {
    event.type = HotkeyEventType::down;
  } else if (type != nullptr && *type == "up") {
    event.type = HotkeyEventType::up;
  } else if (type != nullptr && *type == "repeat") {
    event.type = HotkeyEventType::repeat;
  } else {
    // The type is a word of the protocol, not a keystroke, so the message may name it.
    throw HotkeyEventFormatError("Unknown HotkeyEventType: " +
                                 (type != nullptr ? *type : std::string("(not a text)")));
  }
  return event;
}

std::string HotkeyEvent::toString() const {
  return "HotkeyEvent(key: " + (key ? key->toString() : std::string("null")) +
         ", type: " + chordwatch::toString(type) + ")";
}

} // namespace chordwatch
