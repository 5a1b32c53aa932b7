#pragma once

// What happened on the test display, in the X server's own milliseconds: key releases of the
// hardware (XTest counts as hardware) and every change of the clipboard's owner. The server
// stamps both, so a test can tell how long a program took from one to the other without its own
// reading of the events counting.
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace lorvo_end_to_end {

using ServerTime = unsigned long;

class DisplayTimeline {
public:
  // Opens a connection of its own to `display` and follows it from now on.
  explicit DisplayTimeline(const std::string &display);
  ~DisplayTimeline();
  DisplayTimeline(const DisplayTimeline &) = delete;
  DisplayTimeline &operator=(const DisplayTimeline &) = delete;

  // False when the display, XInput 2.2 or XFixes is missing.
  bool ready() const { return display_ != nullptr; }

  // The latest release of `keycode` so far.
  std::optional<ServerTime> lastRelease(unsigned keycode);
  // The first time, at or after `time`, that the clipboard got a new owner.
  std::optional<ServerTime> firstClipboardOwnerAfter(ServerTime time);

private:
  struct KeyRelease {
    unsigned keycode;
    ServerTime time;
  };
  // Takes what the server has sent so far.
  void collect();

  _XDisplay *display_ = nullptr;
  int xiOpcode_ = 0;
  int fixesEventBase_ = 0;
  std::vector<KeyRelease> releases_;
  std::vector<ServerTime> ownerChanges_;
};

} // namespace lorvo_end_to_end
