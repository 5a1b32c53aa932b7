#pragma once

#include "platform/key_events/key_events_platform.h"

#include <memory>

namespace platform {

class ClockPlatform;
class RunLoopPlatform;

// The X11 backend: events through the XTest extension on the display of $DISPLAY. Unicode text
// is typed key by key, through every spare key code of the server for characters the keyboard
// map lacks (a letter with case gets both its levels, so capitals arrive as capitals), reused
// least recently used. A spare key gets a new character only once the program with the keyboard
// focus has handled its last press: it answers the window manager's ping sent after that press,
// or, when it does not answer pings, the press is 50 ms old (waits run `runLoop`). The Command
// flag becomes Control, the paste modifier of Linux programs. Answers a system without sources
// when the display or XTest is missing.
std::shared_ptr<KeyEventsPlatform>
makeXTestKeyEventsPlatform(std::shared_ptr<RunLoopPlatform> runLoop,
                           std::shared_ptr<const ClockPlatform> clock);

} // namespace platform
