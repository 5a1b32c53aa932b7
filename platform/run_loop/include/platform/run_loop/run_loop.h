#pragma once

#include <chrono>

namespace platform {

// The main thread's event loop, for code that waits on the main thread without blocking it.
class RunLoop {
public:
  virtual ~RunLoop() = default;
  // Runs the loop once: handles what is ready (or the first source that becomes ready) and
  // returns, at the latest after `maxDuration`. Called on the main thread.
  virtual void runOnce(std::chrono::nanoseconds maxDuration) = 0;
};

} // namespace platform
