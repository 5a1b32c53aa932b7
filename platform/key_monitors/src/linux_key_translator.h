#pragma once

#include "platform/key_events/key_event.h"

#include <optional>
#include <set>
#include <vector>

namespace platform {

// Where a key stream learns the Caps Lock state from.
enum class CapsLockSource {
  // The keyboard's state is read with each event and handed to `capsLockState`; the presses and
  // releases of the Caps Lock key themselves say nothing.
  State,
  // No state can be read: each press of the Caps Lock key toggles the lock.
  KeyPresses,
};

struct LinuxKeyTranslatorOptions {
  // The lock state when the stream starts.
  bool capsLockOn = false;
  CapsLockSource capsLock = CapsLockSource::KeyPresses;
  // A press of a key that is down already is an automatic repeat. For a stream that sees every
  // release (raw device events); X servers repeat keys without marking their raw events.
  bool pressOfHeldKeyRepeats = false;
  // The X11 key codes held when the stream starts; the modifier keys among them count as held.
  std::vector<unsigned> heldX11Keycodes;
};

// Turns the key presses and releases of one Linux event stream into monitor events: macOS key
// codes, modifier keys as flags-changed events, and the modifier flags of the moment. The
// stream reports the press and the release of every modifier key, so each flags-changed event
// says by the key's own device-dependent flag whether that key is down now; a modifier that was
// held before the stream started still reads "up" at its release.
class LinuxKeyTranslator {
public:
  explicit LinuxKeyTranslator(LinuxKeyTranslatorOptions options = {});

  // Nothing for keys outside the key table, for automatic repeats of modifier keys, and for the
  // Caps Lock key except where its presses toggle the lock (then nothing for its release:
  // macOS reports the lock only when it changes).
  std::optional<KeyEvent> translate(unsigned x11Keycode, bool pressed, bool isRepeat);

  // The Caps Lock state as the keyboard reports it now: the flags-changed event of Caps Lock
  // when it differs from the lock known so far, else nothing.
  std::optional<KeyEvent> capsLockState(bool on);

private:
  std::uint64_t currentFlags() const;
  KeyEvent flagsChanged(std::uint16_t macKeyCode) const;

  std::set<std::uint16_t> heldModifiers_;
  bool capsLockOn_;
  CapsLockSource capsLockSource_;
  bool pressOfHeldKeyRepeats_;
  std::set<std::uint16_t> heldKeys_;
};

} // namespace platform
