/*
 * Reads and sends X11 window data so tests can look at another program's top-level windows and
 * close them. windowOfProcess scans the root's children for a viewable one whose _NET_WM_PID
 * property matches, and requestClose sends the close request a window manager sends.
 * TopLevelWatcher selects root structure and substructure events at construction. Each poll drains
 * the pending events into three lists, reading each mapped or unmapped window's owner at that
 * moment. mapsOf and unmapsOf then filter those lists by process id.
 */
#include "support/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <iterator>

namespace lorvo_test_x11 {

std::vector<unsigned long> cardinals(Display *display, Window window, const char *name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char *data = nullptr;
  std::vector<unsigned long> values;
  // Reads up to 64 units from offset 0 without deleting the property; an unset property or a type
  // mismatch leaves the values empty.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                         &actualType, &format, &count, &rest, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      // Xlib hands format-32 data back as an array of C long, so `count` unsigned longs are
      // copied, not 32-bit integers.
      auto *longs = reinterpret_cast<unsigned long *>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

Window windowOfProcess(Display *display, qint64 pid) {
  Window root = 0;
  Window parent = 0;
  Window *children = nullptr;
  unsigned int count = 0;
  Window found = None;
  // Only direct children of the root are scanned; a failed query gives None.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return None;
  }
  for (unsigned int i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      continue;
    }
    const auto owner = cardinals(display, children[i], "_NET_WM_PID", XA_CARDINAL);
    // The property must hold exactly one value; zero or several values never match.
    if (owner.size() == 1 && static_cast<qint64>(owner[0]) == pid) {
      found = children[i];
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

void requestClose(Display *display, Window window) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  // l[0] names the protocol being invoked and l[1] is its timestamp.
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // A zero event mask sends the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

namespace {

// A window read after it was destroyed answers BadWindow; Xlib's default handler would end the
// process.
int ignoreErrors(Display *, XErrorEvent *) {
  return 0;
}

} // namespace

TopLevelWatcher::TopLevelWatcher(Display *display) : display_(display) {
  // Maps are substructure events of the root; a window-state request is sent to the root for
  // the clients that select its structure events (and to the window manager).
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask | StructureNotifyMask);
  // Syncing puts the selection in force on the server before the constructor returns, so events
  // caused afterwards are seen.
  XSync(display_, False);
}

TopLevelWatcher::~TopLevelWatcher() {
  XSelectInput(display_, DefaultRootWindow(display_), NoEventMask);
  XSync(display_, False);
}

void TopLevelWatcher::poll() {
  const Atom netWmState = XInternAtom(display_, "_NET_WM_STATE", False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_) &&
        !event.xmap.override_redirect) {
      maps_.push_back({event.xmap.window, ownerOf(event.xmap.window)});
    } else if (event.type == UnmapNotify && event.xunmap.event == DefaultRootWindow(display_)) {
      unmaps_.push_back({event.xunmap.window, ownerOf(event.xunmap.window)});
    } else if (event.type == ClientMessage && event.xclient.message_type == netWmState &&
               event.xclient.format == 32) {
      // l[0] is the action and l[1], l[2] hold up to two state atoms; zero slots are dropped, so
      // an add with only l[1] set records one state.
      StateRequest request{event.xclient.window, event.xclient.data.l[0], {}};
      for (int i = 1; i <= 2; ++i) {
        if (event.xclient.data.l[i] != 0) {
          request.states.push_back(static_cast<Atom>(event.xclient.data.l[i]));
        }
      }
      stateRequests_.push_back(std::move(request));
    }
  }
}

qint64 TopLevelWatcher::ownerOf(Window window) const {
  // The window may already be destroyed by the time its map or unmap event is read.
  auto *previous = XSetErrorHandler(&ignoreErrors);
  const auto owner = cardinals(display_, window, "_NET_WM_PID", XA_CARDINAL);
  // Syncing before the old handler comes back makes any BadWindow from the read reach
  // ignoreErrors.
  XSync(display_, False);
  XSetErrorHandler(previous);
  // An unset property or a vanished window gives pid 0.
  return owner.size() == 1 ? static_cast<qint64>(owner[0]) : 0;
}

std::vector<TopLevelWatcher::Map> TopLevelWatcher::mapsOf(qint64 pid) const {
  return ofProcess(maps_, pid);
}

std::vector<TopLevelWatcher::Map> TopLevelWatcher::unmapsOf(qint64 pid) const {
  return ofProcess(unmaps_, pid);
}

std::vector<TopLevelWatcher::Map> TopLevelWatcher::ofProcess(const std::vector<Map> &events,
                                                             qint64 pid) {
  std::vector<Map> found;
  std::copy_if(events.begin(), events.end(), std::back_inserter(found),
               [pid](const Map &event) { return event.pid == pid; });
  return found;
}

} // namespace lorvo_test_x11
