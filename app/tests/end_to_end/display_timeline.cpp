/*
 * Records, in the X server's own timestamps, raw key releases and changes of the clipboard's
 * owner, over a connection of its own. The constructor checks for XInput 2 and XFixes, subscribes
 * on the root window to both kinds of event, and only then keeps the connection. If any step
 * fails, display_ stays null, so ready() is false and both queries answer nullopt. Each query
 * first calls collect(), which drains the queued events into two vectors in arrival order. The
 * query then searches those vectors, so the answers include every event up to the moment of the
 * call.
 */
#include "display_timeline.h"
#include "platform/x11_display/open_x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace lorvo_end_to_end {

DisplayTimeline::DisplayTimeline(const std::string &display) {
  Display *connection = platform::openX11Display(display);
  if (connection == nullptr) {
    return;
  }
  int firstEvent = 0;
  int firstError = 0;
  int major = 2;
  int minor = 2;
  int fixesErrorBase = 0;
  // Asks for XInput 2.2 in major and minor; a server that refuses it fails the check just as a
  // missing extension does.
  if (!XQueryExtension(connection, "XInputExtension", &xiOpcode_, &firstEvent, &firstError) ||
      XIQueryVersion(connection, &major, &minor) != Success ||
      !XFixesQueryExtension(connection, &fixesEventBase_, &fixesErrorBase)) {
    // Returning before display_ is set leaves the object not ready, with no connection kept.
    XCloseDisplay(connection);
    return;
  }
  const Window root = DefaultRootWindow(connection);
  // The mask is sized for every XI2 event, but only raw key release is set in it.
  unsigned char maskBits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(maskBits, XI_RawKeyRelease);
  // Raw events selected on the root window arrive whichever window has the focus, for all master
  // devices.
  XIEventMask mask{XIAllMasterDevices, sizeof(maskBits), maskBits};
  XISelectEvents(connection, root, &mask, 1);
  XFixesSelectSelectionInput(connection, root, XInternAtom(connection, "CLIPBOARD", False),
                             XFixesSetSelectionOwnerNotifyMask);
  // From here on nothing is missed.
  XSync(connection, False);
  // Assigned last, so any earlier return leaves ready() false.
  display_ = connection;
}

DisplayTimeline::~DisplayTimeline() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

void DisplayTimeline::collect() {
  if (display_ == nullptr) {
    return;
  }
  // The round trip makes sure every event the server produced before this call is in the queue
  // before XPending counts it.
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == fixesEventBase_ + XFixesSelectionNotify) {
      // Only CLIPBOARD was selected, so each entry is a clipboard owner change, stamped with the
      // server's time.
      ownerChanges_.push_back(reinterpret_cast<XFixesSelectionNotifyEvent &>(event).timestamp);
      continue;
    }
    XGenericEventCookie *cookie = &event.xcookie;
    // XGetEventData fetches the generic event's payload, which must then be released with
    // XFreeEventData, as the next lines do.
    if (cookie->type == GenericEvent && cookie->extension == xiOpcode_ &&
        XGetEventData(display_, cookie)) {
      if (cookie->evtype == XI_RawKeyRelease) {
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        releases_.push_back({static_cast<unsigned>(raw->detail), raw->time});
      }
      XFreeEventData(display_, cookie);
    }
  }
}

std::optional<ServerTime> DisplayTimeline::lastRelease(unsigned keycode) {
  collect();
  // Searching from the back finds the latest release: with 38 released at 100, 50 at 120 and 38 at
  // 150, lastRelease(38) answers 150.
  for (auto release = releases_.rbegin(); release != releases_.rend(); ++release) {
    if (release->keycode == keycode) {
      return release->time;
    }
  }
  return std::nullopt;
}

std::optional<ServerTime> DisplayTimeline::firstClipboardOwnerAfter(ServerTime time) {
  collect();
  // Equal times count as a match: with changes at 90, 140 and 200, a query for 140 answers 140,
  // and one for 120 answers 140 too.
  for (ServerTime change : ownerChanges_) {
    if (change >= time) {
      return change;
    }
  }
  return std::nullopt;
}

} // namespace lorvo_end_to_end
