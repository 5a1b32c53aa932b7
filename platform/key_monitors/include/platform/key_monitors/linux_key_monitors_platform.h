#pragma once

#include "platform/key_monitors/key_monitors_platform.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Key monitors on a Linux desktop. The local events are the key presses and releases that reach
// the application's windows (an application-wide Qt event filter that consumes nothing, installed
// while the stream has a listen). The global events are the raw key events of the X server
// (XInput2 on the root window, selected while the stream has a listen) read through the main
// event loop, skipped while one of the application's own windows is active, because the local
// events hold those. Key codes become macOS virtual key codes; modifier keys arrive as
// flags-changed events, from the press and the release of each key; Caps Lock follows the
// keyboard's lock. Created, used and destroyed on the main thread.
class LinuxKeyMonitorsPlatform : public KeyMonitorsPlatform {
public:
  struct Options {
    // The X display of the global monitors; empty: $DISPLAY.
    std::string x11Display;
    // Whether the application itself is in front; empty: Qt's application state is active.
    std::function<bool()> applicationIsActive;
    // The Caps Lock lock now, read at each key event of the application's windows; nothing when
    // it cannot be read (each Caps Lock press then toggles the lock). Empty: the lock of the
    // application's own X connection.
    std::function<std::optional<bool>()> capsLockState;
  };

  LinuxKeyMonitorsPlatform();
  explicit LinuxKeyMonitorsPlatform(Options options);
  ~LinuxKeyMonitorsPlatform() override;
  LinuxKeyMonitorsPlatform(const LinuxKeyMonitorsPlatform &) = delete;
  LinuxKeyMonitorsPlatform &operator=(const LinuxKeyMonitorsPlatform &) = delete;

  engine::Stream<KeyEvent> &localKeyEvents() override;
  engine::Stream<KeyEvent> &globalKeyEvents() override;

  // False when the X display cannot be opened or lacks XInput 2.2; the global events then stay
  // silent. Opens the display on first use.
  bool globalEventsAvailable();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace platform
