/*
 * Answers two yes/no questions about an X server, each over a connection opened for that question
 * alone: whether it offers the XTest extension, and whether raw key presses of all master devices
 * can be selected on its root window. The connection sits in a unique_ptr whose deleter calls
 * XCloseDisplay, so every return path closes it. The raw-key probe puts a counting error handler
 * in place around a select plus XSync, reads the count, deselects, and restores the earlier
 * handler; the counter and the handler are process-wide.
 */
#include "x11_probes.h"
#include "platform/x11_display/open_x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace platform::x11_probes {
namespace {

struct DisplayCloser {
  void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// A missing display name is passed on as an empty string; when the display cannot be opened the
// handle stays null and no deleter runs.
DisplayHandle open(const std::optional<std::string> &display) {
  return DisplayHandle(openX11Display(display.value_or("")));
}

// Xlib reports request errors through one process-wide handler; the probe counts them while it
// runs and puts the previous handler back.
int errorsSeen = 0;
// Only counts the error; the probe reads the count after XSync.
int countError(Display *, XErrorEvent *) {
  ++errorsSeen;
  return 0;
}

} // namespace

bool offersXTest(const std::optional<std::string> &display) {
  DisplayHandle connection = open(display);
  if (!connection) {
    return false;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // The version numbers are asked for but not used: presence alone decides.
  return XTestQueryExtension(connection.get(), &eventBase, &errorBase, &major, &minor) == True;
}

bool rawKeyEventsSelectable(const std::optional<std::string> &display) {
  DisplayHandle connection = open(display);
  if (!connection) {
    return false;
  }
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(connection.get(), "XInputExtension", &opcode, &event, &error)) {
    return false;
  }
  // Announces that this client speaks 2.0; the server writes back its own version, and a major
  // below 2 fails the probe.
  int major = 2, minor = 0;
  if (XIQueryVersion(connection.get(), &major, &minor) != Success || major < 2) {
    return false;
  }
  // Only the raw key press bit, for all master devices on the root window, which is how a global
  // key reader would select.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  const Window root = DefaultRootWindow(connection.get());

  // XISelectEvents only queues the request; XSync waits for the server, so an error for it has
  // reached countError before the count is read.
  errorsSeen = 0;
  XErrorHandler previous = XSetErrorHandler(countError);
  XISelectEvents(connection.get(), root, &mask, 1);
  XSync(connection.get(), False);
  const bool selected = errorsSeen == 0;
  // Deselect again; the connection closes right after, which would end the selection anyway.
  unsigned char none[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask clear{XIAllMasterDevices, static_cast<int>(sizeof none), none};
  XISelectEvents(connection.get(), root, &clear, 1);
  XSync(connection.get(), False);
  XSetErrorHandler(previous);
  return selected;
}

} // namespace platform::x11_probes
