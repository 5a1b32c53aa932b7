#pragma once

#include "runtime/lifetime.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace runtime {

class Clock;

// Handle of one timer. Copies refer to the same timer; dropping a handle does not cancel it
// (the owner's lifetime does). Main thread only.
class TimerHandle {
public:
  TimerHandle() = default;
  // Stops the timer; its callback does not run again. Harmless when already stopped or fired.
  void cancel();
  // True while the timer may still fire (a single-shot timer that fired is no longer active).
  bool isActive() const;

  struct State;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
  std::shared_ptr<State> state_;
};

// The injectable source of time and timers of the application library. Production code takes
// time and timers only from here (`Clock::current()`), so tests replace it with a ManualClock and
// check the 75 ms / 150 ms / 250 ms / 3 s rules without sleeping. Main thread only.
class Clock {
public:
  using Duration = std::chrono::milliseconds;
  using SteadyTime = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  // Monotonic time for durations and deadlines.
  virtual SteadyTime steadyNow() const = 0;
  // Calendar time for stored timestamps.
  virtual WallTime wallNow() const = 0;

  // Calls `fn` once after `delay`, unless `owner` is gone or the handle was cancelled first.
  // An exception from `fn` goes to the uncaught-error handler.
  TimerHandle singleShot(Duration delay, LifetimeRef owner, std::function<void()> fn);
  // Calls `fn` every `interval` (> 0) until cancelled or `owner` is gone.
  TimerHandle repeating(Duration interval, LifetimeRef owner, std::function<void()> fn);

  // co_await clock.delay(50ms): resumes the awaiting coroutine after `delay`. The awaiting code
  // must re-check its weak references afterwards, as after any co_await.
  class DelayAwaiter {
  public:
    DelayAwaiter(Clock &clock, Duration delay) : clock_(clock), delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

  private:
    Clock &clock_;
    Duration delay_;
    // Held by pointer so that the awaiter stays movable.
    std::unique_ptr<Lifetime> lifetime_ = std::make_unique<Lifetime>();
  };
  DelayAwaiter delay(Duration delay) { return DelayAwaiter(*this, delay); }

  // The clock in use: the system clock unless a test installed another one.
  static Clock &current();
  // The same clock, for code that keeps it (the simulated platform runs on a test's clock).
  static std::shared_ptr<Clock> currentShared();
  // Installs `clock` as current (nullptr restores the system clock); returns the previous one.
  static std::shared_ptr<Clock> setCurrent(std::shared_ptr<Clock> clock);

protected:
  // Arms a timer that calls `state->fire()` when due; the implementation keeps `state`.
  virtual void schedule(const std::shared_ptr<TimerHandle::State> &state) = 0;
  friend struct TimerHandle::State;

private:
  // Ties a new timer to its owner's lifetime and arms it.
  TimerHandle start(std::shared_ptr<TimerHandle::State> state, const LifetimeRef &owner);
};

// State shared by a timer's handle and its clock.
struct TimerHandle::State {
  Clock::Duration interval{0};
  bool repeats = false;
  bool active = true;
  LifetimeRef owner;
  std::function<void()> callback;
  std::function<void()> detachOwner;
  // Clock-specific cancellation of the armed timer (e.g. stop a QTimer).
  std::function<void()> disarm;

  State(Clock::Duration interval, bool repeats, LifetimeRef owner, std::function<void()> callback)
      : interval(interval), repeats(repeats), owner(std::move(owner)),
        callback(std::move(callback)) {}
  // Runs the callback when still active and the owner alive; deactivates a single-shot timer.
  void fire();
  void stop();
};

// The real clock: std::chrono clocks and QTimer.
class SystemClock : public Clock {
public:
  SteadyTime steadyNow() const override;
  WallTime wallNow() const override;

protected:
  void schedule(const std::shared_ptr<TimerHandle::State> &state) override;
};

} // namespace runtime
