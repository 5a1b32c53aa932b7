#pragma once

#include "chordwatch/models/physical_key.h"

#include "engine/value.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace chordwatch {

enum class HotkeyEventType { down, up, repeat };

// "down", "up" or "repeat".
const char *toString(HotkeyEventType type);

// A map of the hotkey channel that cannot be read as a key event.
class HotkeyEventFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One key event of the hotkey channel. `key` is absent when the key code names no key.
struct HotkeyEvent {
  std::optional<PhysicalKey> key;
  HotkeyEventType type = HotkeyEventType::down;

  // {"key": <macOS key code>, "type": "down" | "up" | "repeat"}. Throws HotkeyEventFormatError
  // for anything else: not a map, a key that is not an integer, or another type ("Unknown
  // HotkeyEventType: <type>").
  static HotkeyEvent fromMap(const engine::Value &map);

  // "HotkeyEvent(key: <key>, type: <type>)". It names the key: never log it.
  std::string toString() const;

  bool operator==(const HotkeyEvent &) const = default;
};

} // namespace chordwatch

template <> struct std::hash<chordwatch::HotkeyEvent> {
  std::size_t operator()(const chordwatch::HotkeyEvent &event) const noexcept {
    const std::size_t key = event.key ? std::hash<chordwatch::PhysicalKey>()(*event.key) : 0x9e37;
    return key * 31 + static_cast<std::size_t>(event.type);
  }
};
