#pragma once

#include <string>

namespace platform {

// The kind of graphical session the program runs in, as its environment tells.
struct DesktopSession {
  // XDG_SESSION_TYPE ("x11", "wayland", "tty", ...); empty when unset.
  std::string sessionType;
  // WAYLAND_DISPLAY; empty when unset.
  std::string waylandDisplay;

  // The session of this process, read from its environment at the call.
  static DesktopSession ofThisProcess();

  // XDG_SESSION_TYPE is "wayland" or WAYLAND_DISPLAY is set. The X server of such a session
  // (Xwayland) serves only the X11 programs: keys injected or read through it reach none of the
  // Wayland programs.
  bool isWayland() const;
};

} // namespace platform
