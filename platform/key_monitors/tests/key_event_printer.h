#pragma once

#include "platform/key_events/key_event.h"

#include <ostream>

namespace platform {

// Readable key events in test failures.
inline void PrintTo(const KeyEvent &event, std::ostream *out) {
  const char *type = event.type == KeyEventType::KeyDown ? "down"
                     : event.type == KeyEventType::KeyUp ? "up"
                                                         : "flags";
  *out << "{" << type << " " << event.keyCode << (event.isRepeat ? " repeat" : "") << " flags 0x"
       << std::hex << event.modifierFlags << std::dec << "}";
}

} // namespace platform
