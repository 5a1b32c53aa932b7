#pragma once

#include "platform/key_events/key_event.h"

#include <cstdint>

// Key events as the monitors report them, and X11 key codes that the tests press, shared by the
// tables of the monitor tests.
namespace platform::test_keys {

constexpr unsigned kKeyA = 38;
constexpr unsigned kShiftL = 50;

inline KeyEvent down(std::uint16_t code, bool repeat = false, std::uint64_t flags = 0) {
  return {KeyEventType::KeyDown, code, repeat, flags};
}
inline KeyEvent up(std::uint16_t code, std::uint64_t flags = 0) {
  return {KeyEventType::KeyUp, code, false, flags};
}
inline KeyEvent flags(std::uint16_t code, std::uint64_t flags) {
  return {KeyEventType::FlagsChanged, code, false, flags};
}

} // namespace platform::test_keys
