#include "platform/x11_display/open_x11_display.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

_XDisplay *openX11Display(const std::string &displayName) {
  const char *name = displayName.empty() ? nullptr : displayName.c_str();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::chrono::milliseconds pause(2);
  for (;;) {
    errno = 0;
    if (Display *display = XOpenDisplay(name)) {
      return display;
    }
    // A busy server's listening socket refuses or resets new connections for a moment.
    const bool transient = errno == EAGAIN || errno == ECONNRESET || errno == EINTR;
    if (!transient || std::chrono::steady_clock::now() + pause > deadline) {
      return nullptr;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

} // namespace platform
