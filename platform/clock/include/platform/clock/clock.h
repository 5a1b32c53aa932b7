#pragma once

#include <chrono>

namespace platform {

// Monotonic time of the program, from an arbitrary start.
class Clock {
public:
  virtual ~Clock() = default;
  virtual std::chrono::nanoseconds now() const = 0;
};

} // namespace platform
