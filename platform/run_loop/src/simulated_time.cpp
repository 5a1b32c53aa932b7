/*
 * Simulates time for tests: a simulated time `now_` moves only when `runOnce`, `runFor` or
 * `sleepFor` step it, and actions scheduled for a moment run once that moment is reached. Pending
 * actions sit in `scheduled_`, sorted by due time, and each step runs the first one that is due
 * and moves `now_` to its time. When built on a `runtime::ManualClock`, `now()` reads the later of
 * the two times, `follow()` takes up moves the clock made on its own, and `passOnToClock` advances
 * the clock to `now_` in whole milliseconds. Main-loop actions run only while the loop turns, and
 * a sleep runs only external ones. Each loop turn then processes Qt events if a `QCoreApplication`
 * exists.
 */
#include "platform/run_loop/simulated_time.h"

#include "runtime/manual_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace platform {

namespace {

// The manual clock's steady time as a duration since its epoch, the same unit `now_` is kept in.
std::chrono::nanoseconds timeOf(const runtime::ManualClock &clock) {
  return clock.steadyNow().time_since_epoch();
}

} // namespace

// Following at once means a clock already advanced by 7 ms starts the simulated time at 7 ms, not
// zero.
SimulatedTime::SimulatedTime(std::shared_ptr<runtime::ManualClock> clock)
    : clock_(std::move(clock)) {
  follow();
}

std::chrono::nanoseconds SimulatedTime::now() const {
  // Time never goes back: the later of the two times is taken, so a move of 250 ms made on the
  // application's side shows at once.
  return clock_ ? std::max(now_, timeOf(*clock_)) : now_;
}

void SimulatedTime::follow() {
  // Every entry point calls this first, so that limits and due times are computed from any time
  // the clock gained on its own.
  now_ = now();
}

void SimulatedTime::passOnToClock() {
  if (!clock_) {
    return;
  }
  // Both times are floored to whole milliseconds before subtracting, so the clock only ever moves
  // by whole milliseconds. For example, `now_` at 5.7 ms and the clock at 3 ms advance it by 2 ms,
  // and the 0.7 ms waits for a later step.
  const auto behind = std::chrono::floor<std::chrono::milliseconds>(now_) -
                      std::chrono::floor<std::chrono::milliseconds>(timeOf(*clock_));
  // A clock that is level or ahead is left alone.
  if (behind > std::chrono::milliseconds::zero()) {
    clock_->advance(behind);
  }
}

// A negative delay counts as zero, so an action is never due before the moment it was scheduled.
void SimulatedTime::schedule(std::chrono::nanoseconds delay, bool external, Action action) {
  follow();
  scheduled_.push_back(
      {now_ + std::max(delay, std::chrono::nanoseconds{0}), external, std::move(action)});
  // Stable by time, so that actions due at the same moment run in the order they were added.
  std::stable_sort(scheduled_.begin(), scheduled_.end(),
                   [](const Scheduled &a, const Scheduled &b) { return a.at < b.at; });
}

void SimulatedTime::scheduleExternal(std::chrono::nanoseconds delay, Action action) {
  schedule(delay, true, std::move(action));
}

void SimulatedTime::scheduleOnMainLoop(std::chrono::nanoseconds delay, Action action) {
  schedule(delay, false, std::move(action));
}

// Because the list is sorted, the first match is the earliest action that may run. An action due
// exactly at `limit` counts as due. With `externalOnly`, main-loop actions are skipped but stay
// queued. When nothing matches, it returns false and leaves `now_` unchanged.
bool SimulatedTime::runFirstDue(std::chrono::nanoseconds limit, bool externalOnly) {
  auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const Scheduled &s) {
    return s.at <= limit && (s.external || !externalOnly);
  });
  if (it == scheduled_.end()) {
    return false;
  }
  // The action is taken out before it runs, so schedule calls it makes, which re-sort the list,
  // cannot disturb it.
  Scheduled due = std::move(*it);
  scheduled_.erase(it);
  // An overdue action does not move time back: one due at 1 ms that runs at 5 ms leaves the time
  // at 5 ms.
  now_ = std::max(now_, due.at);
  if (!externalOnly) {
    // The loop runs: the application's timers due by now fire first.
    passOnToClock();
  }
  // The action may schedule more; it runs after it has left the list.
  due.action();
  return true;
}

// One turn of the loop runs at most one action due within `maxDuration` and stops time at that
// action's due time. When none is due, the whole slice passes. Every slice length is recorded in
// `slices_`.
void SimulatedTime::runOnce(std::chrono::nanoseconds maxDuration) {
  follow();
  slices_.push_back(maxDuration);
  const auto limit = now_ + maxDuration;
  if (!runFirstDue(limit, false)) {
    now_ = limit;
    passOnToClock();
  }
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::processEvents();
  }
}

// Steps toward `end` in slices of at most `kSlice`, running one action per step. Several actions
// in one slice therefore take several steps, each stopping at its own due time. The whole duration
// is recorded once in `pauses_`, in microseconds.
void SimulatedTime::runFor(std::chrono::nanoseconds duration) {
  follow();
  pauses_.push_back(std::chrono::duration_cast<std::chrono::microseconds>(duration));
  const auto end = now_ + duration;
  while (now_ < end) {
    const auto slice = std::min(kSlice, end - now_);
    const auto limit = now_ + slice;
    if (!runFirstDue(limit, false)) {
      now_ = limit;
      passOnToClock();
    }
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::processEvents();
    }
  }
}

// Runs every external action due by `end` one after another, including ones they schedule inside
// the window, but no main-loop action; then time stands at `end`. The duration is recorded both as
// a pause and as a sleep.
void SimulatedTime::sleepFor(std::chrono::microseconds duration) {
  follow();
  pauses_.push_back(duration);
  sleeps_.push_back(duration);
  const auto end = now_ + duration;
  while (runFirstDue(end, true)) {
  }
  now_ = end;
  // A sleeping main thread runs no timers: the application's clock catches up on the next turn
  // of the loop, as its timers would fire then.
  if (clock_ && QCoreApplication::instance() != nullptr) {
    // The catch-up is queued on the application object, so it runs the next time Qt events are
    // processed. The weak pointer makes it do nothing if the clock is gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = std::weak_ptr<runtime::ManualClock>(clock_), end] {
          if (auto clock = weak.lock()) {
            const auto behind = std::chrono::floor<std::chrono::milliseconds>(end) -
                                std::chrono::floor<std::chrono::milliseconds>(timeOf(*clock));
            if (behind > std::chrono::milliseconds::zero()) {
              clock->advance(behind);
            }
          }
        },
        Qt::QueuedConnection);
  }
}

} // namespace platform
