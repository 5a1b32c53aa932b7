#pragma once

#include <chrono>

namespace platform {

// Monotonic time of the program, from an arbitrary start.
class ClockPlatform {
public:
  virtual ~ClockPlatform() = default;
  virtual std::chrono::nanoseconds now() const = 0;
};

} // namespace platform
