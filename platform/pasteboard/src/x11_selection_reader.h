#pragma once

#include "platform/clock/clock_platform.h"
#include "platform/pasteboard/pasteboard_platform.h"
#include "platform/run_loop/run_loop_platform.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Reads a selection (CLIPBOARD or PRIMARY) of another program over an X connection of its own, with
// a deadline: the list of types first, then every type at once. A type whose data has not arrived
// by the deadline is left out and reported late, so a frozen owner costs the budget and no more
// (Qt's own clipboard read waits 5 s per type and blocks the main thread meanwhile). Large data
// that the owner sends in increments is read in increments. Waits run `runLoop` in slices; a
// socket notifier on the connection wakes the loop when the owner answers. Main thread only.
class X11SelectionReader {
public:
  // `selection`: the selection's name, "CLIPBOARD" or "PRIMARY".
  X11SelectionReader(std::string selection, std::shared_ptr<RunLoopPlatform> runLoop,
                     std::shared_ptr<const ClockPlatform> clock);
  ~X11SelectionReader();
  X11SelectionReader(const X11SelectionReader &) = delete;
  X11SelectionReader &operator=(const X11SelectionReader &) = delete;

  // The selection's one item (no item when nobody owns it or it lists no types), with the
  // types that did not arrive within `budget` reported late.
  PasteboardRead read(std::chrono::nanoseconds budget);
  // The X server's time now (a round trip to the server only); 0 when there is no connection.
  std::uint32_t serverTime();
  // The window that owns the selection now (a round trip); 0 when none or no connection.
  std::uint32_t selectionOwner();
  // The selection's atom; 0 when there is no connection.
  std::uint32_t selectionAtom();
  // The bits of a resource id that its client chose (the rest names the client, the same for
  // every window of one connection); 0 when there is no connection.
  std::uint32_t resourceIdMask();
  // The process id of the local client that made `window` (X-Resource extension); 0 when the
  // server cannot tell (a remote client, no extension, the window is gone).
  std::uint32_t processOf(std::uint32_t window);

private:
  struct Connection;
  std::string selection_;
  std::shared_ptr<RunLoopPlatform> runLoop_;
  std::shared_ptr<const ClockPlatform> clock_;
  std::unique_ptr<Connection> connection_;
};

} // namespace platform
