#include "platform/x11_display/open_x11_display.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace platform {
namespace {

// Whether a server of this machine listens for `displayName` (":N", ":N.S" or "unix:N"): its
// socket is in /tmp/.X11-unix. A server that is there may refuse a new connection for a moment
// without any error number (one busy with many clients answers the connection's setup with a
// refusal), so such a failure is worth another try; with no socket there is nobody to wait for.
bool localServerListens(const char *displayName) {
  std::string name = displayName != nullptr ? displayName : "";
  if (name.empty()) {
    const char *fromEnvironment = std::getenv("DISPLAY");
    name = fromEnvironment != nullptr ? fromEnvironment : "";
  }
  const auto colon = name.rfind(':');
  if (colon == std::string::npos || (colon != 0 && name.compare(0, colon, "unix") != 0)) {
    return false;
  }
  const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  std::error_code error;
  return !number.empty() && std::filesystem::exists("/tmp/.X11-unix/X" + number, error);
}

} // namespace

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
    const bool transient =
        errno == EAGAIN || errno == ECONNRESET || errno == EINTR || localServerListens(name);
    if (!transient || std::chrono::steady_clock::now() + pause > deadline) {
      return nullptr;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

} // namespace platform
