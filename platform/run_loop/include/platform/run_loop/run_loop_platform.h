#pragma once

#include <chrono>

namespace platform {

// The main thread's event loop, for code that waits on the main thread without blocking it.
class RunLoopPlatform {
public:
  virtual ~RunLoopPlatform() = default;
  // Runs the loop once: handles what is ready (or the first source that becomes ready) and
  // returns, at the latest after `maxDuration`. Called on the main thread.
  virtual void runOnce(std::chrono::nanoseconds maxDuration) = 0;
  // A pause of the calling code that does not block the thread: runs the loop in slices of at
  // most `kSlice` until `duration` has passed, so timers, the clipboard and channel replies are
  // served meanwhile. Returns at most one slice late. Called on the main thread.
  virtual void runFor(std::chrono::nanoseconds duration) = 0;

  // The longest single turn of the loop during a wait of the main thread.
  static constexpr std::chrono::nanoseconds kSlice{std::chrono::nanoseconds(1'000'000'000) / 240};
};

} // namespace platform
