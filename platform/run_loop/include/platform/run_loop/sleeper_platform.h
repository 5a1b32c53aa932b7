#pragma once

#include <chrono>

namespace platform {

// Pauses the calling thread; nothing else runs on that thread meanwhile.
class SleeperPlatform {
public:
  virtual ~SleeperPlatform() = default;
  virtual void sleepFor(std::chrono::microseconds duration) = 0;
};

} // namespace platform
