#pragma once

// Looking at and closing the top-level windows of another program on an X display, the way a
// window manager and its close button do.
#include <QtGlobal>

#include <vector>

// The Xlib names, without the macros of its header (which break Qt's and gtest's headers).
typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long Atom;

namespace lorvo_test_x11 {

// The 32-bit values of the property `name` of `window`, of type `type` (none when it is unset).
std::vector<unsigned long> cardinals(Display *display, Window window, const char *name, Atom type);

// The viewable top-level window of process `pid`, or 0 (None).
Window windowOfProcess(Display *display, qint64 pid);

// Sends `window` the window manager's close request (WM_DELETE_WINDOW).
void requestClose(Display *display, Window window);

} // namespace lorvo_test_x11
