/*
 * Runs timers on simulated time. schedule adds each timer to a shared list with its due time and
 * an arming counter. advance repeatedly picks the earliest timer, moves both clocks to its due
 * time, fires it and processes posted events, until none falls due by the target. Stopping a timer
 * removes its entry through its disarm function.
 */
#include "runtime/manual_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace runtime {

ManualClock::ManualClock(WallTime wallStart) : wall_(wallStart) {}

void ManualClock::schedule(const std::shared_ptr<TimerHandle::State> &state) {
  // Due time is relative to the current steady time: at 100 ms with interval 75 ms, the timer is
  // due at 175 ms.
  armed_->push_back(Armed{steady_ + state->interval, nextOrder_++, state});
  const TimerHandle::State *raw = state.get();
  // Weak pointer, so a timer stopped after the clock is gone does nothing; raw pointer, so the
  // state's own disarm does not keep the state alive.
  state->disarm = [weakArmed = std::weak_ptr(armed_), raw] {
    if (auto armed = weakArmed.lock()) {
      std::erase_if(*armed, [raw](const Armed &a) { return a.state.get() == raw; });
    }
  };
}

std::size_t ManualClock::pendingTimers() const {
  return std::count_if(armed_->begin(), armed_->end(),
                       [](const Armed &a) { return a.state && a.state->active; });
}

void ManualClock::advance(Duration by) {
  const SteadyTime target = steady_ + std::max(by, Duration(0));
  for (;;) {
    // Drops timers stopped by a callback or by their owner before choosing the next one.
    std::erase_if(*armed_, [](const Armed &a) { return !a.state || !a.state->active; });
    auto next =
        std::min_element(armed_->begin(), armed_->end(), [](const Armed &x, const Armed &y) {
          return x.due != y.due ? x.due < y.due : x.order < y.order;
        });
    if (next == armed_->end() || next->due > target) {
      break;
    }
    wall_ += next->due - steady_;
    steady_ = next->due;
    std::shared_ptr<TimerHandle::State> state = next->state;
    if (state->repeats) {
      // Re-armed before firing with a new order: a 100 ms timer due at 100 ms is next due at 200
      // ms, behind timers already due then.
      next->due += state->interval;
      next->order = nextOrder_++;
    } else {
      armed_->erase(next);
    }
    ++fired_;
    state->fire();
    // What the callback posted runs before the next timer, as on the real loop.
    QCoreApplication::sendPostedEvents();
  }
  // The clocks always end at the target, even when no timer fell due.
  wall_ += target - steady_;
  steady_ = target;
}

ScopedManualClock::ScopedManualClock()
    : clock_(std::make_shared<ManualClock>()), previous_(Clock::setCurrent(clock_)) {}

ScopedManualClock::~ScopedManualClock() {
  Clock::setCurrent(std::move(previous_));
}

} // namespace runtime
