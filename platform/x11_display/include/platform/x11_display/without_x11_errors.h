#pragma once

#include <X11/Xlib.h>

namespace platform {

namespace detail {
inline int trappedX11Errors = 0;
inline int countX11Error(Display *, XErrorEvent *) {
  ++trappedX11Errors;
  return 0;
}
} // namespace detail

// Runs `requests` and waits for the server to have handled them; false when one failed. The
// windows asked about belong to other programs and may be gone by the time the server reads the
// request, and Xlib's own handler would end the process on such an error. Main thread only.
template <class Requests> bool withoutX11Errors(Display *display, Requests &&requests) {
  detail::trappedX11Errors = 0;
  const XErrorHandler previous = XSetErrorHandler(detail::countX11Error);
  requests();
  XSync(display, False);
  XSetErrorHandler(previous);
  return detail::trappedX11Errors == 0;
}

} // namespace platform
