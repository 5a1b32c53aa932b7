#include "platform/desktop_session/x11_capabilities.h"

#include "platform/x11_display/open_x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace platform {
namespace {

namespace reasons = capability_reasons;

struct DisplayCloser {
  void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

DisplayHandle open(const std::optional<std::string> &displayName) {
  return DisplayHandle(openX11Display(displayName.value_or("")));
}

CapabilityCheck available() {
  return CapabilityCheck{true, {}};
}

CapabilityCheck unavailable(const char *reason) {
  return CapabilityCheck{false, reason};
}

// Xlib reports request errors through one process-wide handler; the check counts them while it
// runs and puts the previous handler back. Main thread only, as every X11 check.
int errorsSeen = 0;
int countError(Display *, XErrorEvent *) {
  ++errorsSeen;
  return 0;
}

void selectRawKeys(Display *display, bool on) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (on) {
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSync(display, False);
}

} // namespace

bool xinputVersionReadsRawKeys(int major, int minor) {
  return major > 2 || (major == 2 && minor >= 2);
}

std::optional<int> announceXInputForRawKeys(Display *display) {
  int opcode = 0, firstEvent = 0, firstError = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)) {
    return std::nullopt;
  }
  // The server answers the lower of its own version and the one asked for.
  int major = 2, minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success ||
      !xinputVersionReadsRawKeys(major, minor)) {
    return std::nullopt;
  }
  return opcode;
}

CapabilityCheck checkKeyInjection(Display *display, const DesktopSession &session) {
  if (session.isWayland()) {
    return unavailable(reasons::kWaylandSession);
  }
  if (display == nullptr) {
    return unavailable(reasons::kNoXServer);
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) != True) {
    return unavailable(reasons::kNoXTest);
  }
  return available();
}

CapabilityCheck checkKeyInjection(const std::optional<std::string> &displayName,
                                  const DesktopSession &session) {
  if (session.isWayland()) {
    return unavailable(reasons::kWaylandSession);
  }
  DisplayHandle connection = open(displayName);
  return checkKeyInjection(connection.get(), session);
}

CapabilityCheck checkGlobalKeyReading(const std::optional<std::string> &displayName,
                                      const DesktopSession &session) {
  if (session.isWayland()) {
    return unavailable(reasons::kWaylandSession);
  }
  DisplayHandle connection = open(displayName);
  if (!connection) {
    return unavailable(reasons::kNoXServer);
  }
  if (!announceXInputForRawKeys(connection.get())) {
    return unavailable(reasons::kNoXInput);
  }
  errorsSeen = 0;
  XErrorHandler previous = XSetErrorHandler(countError);
  selectRawKeys(connection.get(), true);
  const bool selected = errorsSeen == 0;
  // Deselect again; the connection closes right after, which would end the selection anyway.
  selectRawKeys(connection.get(), false);
  XSetErrorHandler(previous);
  return selected ? available() : unavailable(reasons::kKeyReadingRefused);
}

} // namespace platform
