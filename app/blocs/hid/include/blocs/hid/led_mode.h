#pragma once

#include <cstdint>

namespace lorvo_app {

// Modes of the dictation microphone's record light. The value travels in the upper four bits
// of the light command, so every value lies between 0 and 15.
enum class LedMode : std::uint8_t {
  off = 0,
  on = 1,
  blinkSlow = 2,
  blinkFast = 3,
};

} // namespace lorvo_app
