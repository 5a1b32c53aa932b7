#pragma once

#include "runtime/clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace runtime {

// A clock for tests: time stands still until `advance` moves it. Due timers fire in order of
// their due time (equal times: in the order they were armed), each at its own due time, and the
// events they post (value deliveries, queued calls) are processed before the next timer fires,
// as on the real event loop.
class ManualClock : public Clock {
public:
  explicit ManualClock(WallTime wallStart = WallTime(std::chrono::seconds(1'700'000'000)));

  SteadyTime steadyNow() const override { return steady_; }
  WallTime wallNow() const override { return wall_; }

  // Moves both clocks forward by `by`, firing every timer that falls due on the way.
  void advance(Duration by);
  // Sets the wall clock only (steady time and timers are unaffected).
  void setWallTime(WallTime time) { wall_ = time; }
  // Number of timers that are still armed.
  std::size_t pendingTimers() const;
  // Number of timer callbacks that `advance` has run so far: the wake-ups of a program on this
  // clock.
  std::size_t firedTimers() const { return fired_; }

protected:
  void schedule(const std::shared_ptr<TimerHandle::State> &state) override;

private:
  struct Armed {
    SteadyTime due;
    std::uint64_t order;
    std::shared_ptr<TimerHandle::State> state;
  };
  SteadyTime steady_{};
  WallTime wall_;
  std::uint64_t nextOrder_ = 0;
  std::size_t fired_ = 0;
  // Shared with the armed timers, which remove themselves when stopped (even after the clock).
  std::shared_ptr<std::vector<Armed>> armed_ = std::make_shared<std::vector<Armed>>();
};

// For tests: installs a fresh ManualClock as `Clock::current()` while it lives.
class ScopedManualClock {
public:
  ScopedManualClock();
  ~ScopedManualClock();
  ScopedManualClock(const ScopedManualClock &) = delete;
  ScopedManualClock &operator=(const ScopedManualClock &) = delete;

  ManualClock &clock() { return *clock_; }
  ManualClock *operator->() { return clock_.get(); }

private:
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<Clock> previous_;
};

} // namespace runtime
