#pragma once

#include "platform/x11_display/open_x11_display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace platform {

// Reads the raw key presses and releases of every keyboard of an X server (XInput 2.2 raw
// events selected on the root window) and the changes of the Caps Lock lock (XKB state events),
// in the order the server sent them, on the main thread, woken by the X connection's socket.
// The connection stays open for the reader's life; events are read only while it listens.
// Kept apart from the Qt code because the X11 headers define names that clash with Qt's.
class X11RawKeyReader {
public:
  struct Handlers {
    std::function<void(unsigned x11Keycode, bool pressed, bool isRepeat)> key;
    // The lock after a change of the keyboard's locked modifiers.
    std::function<void(bool capsLockOn)> capsLock;
  };

  // Opens its own connection to `displayName` (empty: $DISPLAY). May be destroyed from inside
  // a handler.
  X11RawKeyReader(const std::string &displayName, Handlers handlers);
  ~X11RawKeyReader();
  X11RawKeyReader(const X11RawKeyReader &) = delete;
  X11RawKeyReader &operator=(const X11RawKeyReader &) = delete;

  // False when the display could not be opened or has no XInput 2.2.
  bool isOpen() const;
  // Whether the lock changes are reported (the server has XKB).
  bool reportsCapsLock() const;
  // Selects the events, or deselects them and drops those already received. Read the state
  // below after listening starts, so that no change after the reading is missed.
  void setListening(bool listening);
  // Whether Caps Lock is locked now; nothing when the display is not open.
  std::optional<bool> capsLockLocked() const;
  // The X11 key codes of the keys held down now; empty when the display is not open.
  std::vector<unsigned> heldKeycodes() const;
  // Reads, on a later turn of the event loop, the events that round trips (the state reads
  // above) have already taken from the connection: the socket does not wake for those.
  void readQueuedEventsSoon();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether Caps Lock is locked on the core keyboard of `display`; nothing when it cannot be read.
std::optional<bool> x11CapsLockLocked(_XDisplay *display);

} // namespace platform
