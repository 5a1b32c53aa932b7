#pragma once

#include "platform/key_events/key_event.h"

#include <optional>
#include <set>

namespace platform {

// Turns the key presses and releases of one Linux event stream into monitor events: macOS key
// codes, modifier keys as flags-changed events, and the modifier flags of the moment, which it
// follows from the modifier keys it has seen.
class LinuxKeyTranslator {
public:
  // `capsLockOn`: the lock state when the stream starts. Each Caps Lock press then toggles it:
  // reading the keyboard's state later would give the state after events still queued.
  //
  // `pressOfHeldKeyRepeats`: a press of a key that is down already is an automatic repeat. For a
  // stream that sees every release (raw device events); X servers repeat keys without marking
  // their raw events.
  explicit LinuxKeyTranslator(bool capsLockOn = false, bool pressOfHeldKeyRepeats = false);

  // Nothing for keys outside the key table, for the release of Caps Lock (macOS reports the lock
  // only when it changes, at the press) and for automatic repeats of modifier keys.
  std::optional<KeyEvent> translate(unsigned x11Keycode, bool pressed, bool isRepeat);

private:
  std::uint64_t currentFlags() const;

  std::set<std::uint16_t> heldModifiers_;
  bool capsLockOn_;
  bool pressOfHeldKeyRepeats_;
  std::set<std::uint16_t> heldKeys_;
};

} // namespace platform
