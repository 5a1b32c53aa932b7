#pragma once

#include "platform/clock/clock_platform.h"
#include "platform/run_loop/run_loop_platform.h"
#include "platform/run_loop/sleeper_platform.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace runtime {
class ManualClock;
}

namespace platform {

// Simulated time for the clock, the main run loop and the sleeper together. Time moves only when
// the code under test sleeps or runs the run loop. Tests schedule what other programs do at a
// given time (it happens whichever way the time passes) and what arrives on the main loop (it
// runs only inside `runOnce`, as a source of the loop would).
class SimulatedTime : public ClockPlatform, public RunLoopPlatform, public SleeperPlatform {
public:
  using Action = std::function<void()>;

  // Time of its own, starting at zero.
  SimulatedTime() = default;
  // Time that is the application's clock too, so a simulated run has one clock: time that passes
  // here moves `clock` (the application's timers that fall due fire while the loop runs: in
  // `runOnce` and `runFor`, or on the next turn of the loop after a sleep), and time that the
  // application's side moves on `clock` has passed here as well.
  explicit SimulatedTime(std::shared_ptr<runtime::ManualClock> clock);

  std::chrono::nanoseconds now() const override;
  // Runs the first scheduled action that is due within `maxDuration` (time jumps to it), or lets
  // `maxDuration` pass; then delivers the Qt events that are already queued, as the real loop
  // would.
  void runOnce(std::chrono::nanoseconds maxDuration) override;
  // Runs the loop in slices until `duration` has passed: main-loop work and actions of other
  // programs that fall due run at their time. Recorded as a pause.
  void runFor(std::chrono::nanoseconds duration) override;
  // Lets the time pass; actions of other programs that fall due meanwhile run at their time.
  // Recorded as a pause and as a sleep.
  void sleepFor(std::chrono::microseconds duration) override;

  // Another program acts at `delay` from now.
  void scheduleExternal(std::chrono::nanoseconds delay, Action action);
  // Work of the main loop that becomes ready at `delay` from now.
  void scheduleOnMainLoop(std::chrono::nanoseconds delay, Action action);

  // Every pause (a sleep or a `runFor`), in order.
  const std::vector<std::chrono::microseconds> &pauses() const { return pauses_; }
  // Every sleep, in order: time in which the main loop did not run.
  const std::vector<std::chrono::microseconds> &sleeps() const { return sleeps_; }
  // The longest wait of every run-loop slice, in order.
  const std::vector<std::chrono::nanoseconds> &slices() const { return slices_; }

private:
  struct Scheduled {
    std::chrono::nanoseconds at;
    bool external;
    Action action;
  };
  // Removes and runs the first action due at or before `limit` (only actions of other programs
  // when `externalOnly`), moving the time to it; false when there is none.
  bool runFirstDue(std::chrono::nanoseconds limit, bool externalOnly);
  void schedule(std::chrono::nanoseconds delay, bool external, Action action);
  // Takes up the time that the application's clock moved meanwhile.
  void follow();
  // Moves the application's clock up to the simulated time (whole milliseconds).
  void passOnToClock();

  std::shared_ptr<runtime::ManualClock> clock_;
  std::chrono::nanoseconds now_{0};
  std::vector<Scheduled> scheduled_;
  std::vector<std::chrono::microseconds> pauses_;
  std::vector<std::chrono::microseconds> sleeps_;
  std::vector<std::chrono::nanoseconds> slices_;
};

} // namespace platform
