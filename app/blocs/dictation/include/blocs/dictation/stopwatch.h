#pragma once

#include "runtime/clock.h"

#include <chrono>
#include <memory>
#include <utility>

namespace lorvo_app {

// A monotonic stopwatch with microsecond resolution on `clock`, which it keeps.
class Stopwatch {
public:
  explicit Stopwatch(std::shared_ptr<runtime::Clock> clock) : clock_(std::move(clock)) {}

  void start();
  void stop();
  void reset();
  bool isRunning() const { return running_; }
  std::chrono::microseconds elapsed() const;
  // Whole milliseconds, rounded toward zero.
  std::int64_t elapsedMilliseconds() const;

private:
  runtime::Clock::SteadyTime now() const { return clock_->steadyNow(); }

  std::shared_ptr<runtime::Clock> clock_;
  bool running_ = false;
  runtime::Clock::SteadyTime startedAt_{};
  std::chrono::microseconds accumulated_{0};
};

} // namespace lorvo_app
