#include "platform/desktop_session/desktop_session.h"

#include <cstdlib>

namespace platform {
namespace {

std::string variable(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

} // namespace

DesktopSession DesktopSession::ofThisProcess() {
  return DesktopSession{variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY")};
}

bool DesktopSession::isWayland() const {
  return sessionType == "wayland" || !waylandDisplay.empty();
}

} // namespace platform
