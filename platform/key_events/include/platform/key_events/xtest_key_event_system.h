#pragma once

#include "platform/key_events/key_event_system.h"

#include <memory>

namespace platform {

// The X11 backend: events through the XTest extension on the display of $DISPLAY. Unicode text
// is typed key by key, through spare key codes for characters the keyboard map lacks; the
// Command flag becomes Control, the paste modifier of Linux programs. Answers a system without
// sources when the display or XTest is missing.
std::shared_ptr<KeyEventSystem> makeXTestKeyEventSystem();

} // namespace platform
