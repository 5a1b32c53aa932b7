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

// Watches the top-level windows of the display from its making on: every window mapped and
// unmapped (with the process that owns it, read when the event is seen) and every window-state
// request sent to the root window (what a program sends the window manager to change a window's
// state). Events arrive in the order the X server handled the requests that caused them.
class TopLevelWatcher {
public:
  struct Map {
    Window window;
    qint64 pid; // 0 when the window was gone before its owner could be read
  };
  struct StateRequest {
    Window window;
    long action; // 0 remove, 1 add, 2 toggle
    std::vector<Atom> states;
  };

  explicit TopLevelWatcher(Display *display);
  ~TopLevelWatcher();
  TopLevelWatcher(const TopLevelWatcher &) = delete;
  TopLevelWatcher &operator=(const TopLevelWatcher &) = delete;

  // Reads the events that have arrived.
  void poll();

  std::vector<Map> mapsOf(qint64 pid) const;
  std::vector<Map> unmapsOf(qint64 pid) const;
  const std::vector<StateRequest> &stateRequests() const { return stateRequests_; }

private:
  qint64 ownerOf(Window window) const;
  static std::vector<Map> ofProcess(const std::vector<Map> &events, qint64 pid);

  Display *display_;
  std::vector<Map> maps_;
  std::vector<Map> unmaps_;
  std::vector<StateRequest> stateRequests_;
};

} // namespace lorvo_test_x11
