/*
 * Reports when a given process first draws into a top-level window. The constructor subscribes to
 * window creation under the root window and syncs, so any window created after it is seen. Each
 * call to drawnBy empties the queued events: new managed top-level windows get a damage object,
 * and each damage report is cleared and checked against the window's mapped state and its
 * _NET_WM_PID owner. Callers poll drawnBy until it returns true.
 */
#include "first_frame_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace bench_support {

namespace {

// Windows that are gone or cannot carry damage (input-only ones) answer with errors that the
// watch does not care about; Xlib's default handler would end the process.
int ignoreErrors(Display *, XErrorEvent *) {
  return 0;
}

qint64 ownerOf(Display *display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char *data = nullptr;
  qint64 pid = 0;
  // Reads one 32-bit CARDINAL item, which Xlib hands back as an unsigned long; a window without
  // the property yields 0.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
      data != nullptr) {
    if (format == 32 && count == 1) {
      pid = static_cast<qint64>(*reinterpret_cast<unsigned long *>(data));
    }
    XFree(data);
  }
  return pid;
}

bool viewable(Display *display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

} // namespace

FirstFrameWatch::FirstFrameWatch(const char *displayName) {
  display_ = XOpenDisplay(displayName);
  if (display_ == nullptr) {
    error_ = "the X display cannot be opened";
    return;
  }
  int damageError = 0;
  if (!XDamageQueryExtension(display_, &damageEvent_, &damageError)) {
    XCloseDisplay(display_);
    display_ = nullptr;
    error_ = "the X server has no damage extension";
    return;
  }
  // The handler is process-wide, so it also silences errors from other displays in this process.
  XSetErrorHandler(&ignoreErrors);
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Without this sync, a window created right after construction could be missed.
  XSync(display_, False);
}

FirstFrameWatch::~FirstFrameWatch() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

bool FirstFrameWatch::drawnBy(qint64 pid) {
  bool drawn = false;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_) &&
        !event.xcreatewindow.override_redirect) {
      // Its drawing is reported from now on; the window is mapped and drawn only later.
      XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
    } else if (event.type == damageEvent_ + XDamageNotify) {
      const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
      // With XDamageReportNonEmpty no further report arrives until the damage is emptied, so this
      // keeps later drawing reported.
      XDamageSubtract(display_, damage.damage, None, None);
      // The loop keeps draining after a match, so the queue is left empty and other windows'
      // damage is still subtracted.
      if (!drawn && viewable(display_, damage.drawable) &&
          ownerOf(display_, damage.drawable) == pid) {
        drawn = true;
      }
    }
  }
  return drawn;
}

} // namespace bench_support
