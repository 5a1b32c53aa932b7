#pragma once

#include <chrono>

namespace platform {

// Pauses the calling thread; nothing else runs on that thread meanwhile.
class Sleeper {
public:
  virtual ~Sleeper() = default;
  virtual void sleepFor(std::chrono::microseconds duration) = 0;
};

} // namespace platform
