/*
 * Interpolates a number linearly from where it stood to a target over a fixed duration, working
 * out the current value from the steady clock on each read instead of storing it. animateTo starts
 * a 16 ms repeating tick, bound to the owner's lifetime, that calls onFrame until the value
 * reaches the target. jumpTo and destruction cancel the tick.
 */
#include "zorpa_components/animated_value.h"

#include <algorithm>

namespace zorpa_components {

using runtime::Clock;

AnimatedValue::AnimatedValue(double initial, Clock::Duration duration,
                             runtime::LifetimeRef owner, std::function<void()> onFrame)
    : from_(initial), to_(initial), duration_(duration), owner_(std::move(owner)),
      onFrame_(std::move(onFrame)) {}

AnimatedValue::~AnimatedValue() {
  frames_.cancel();
}

double AnimatedValue::value() const {
  // A zero or negative duration disables animation: the target is returned at once.
  if (duration_.count() <= 0) {
    return to_;
  }
  const auto elapsed = Clock::current().steadyNow() - start_;
  // E.g. duration 200 ms, 50 ms elapsed: t = 0.25, so from 0 to 1 gives 0.25.
  const double t = std::clamp(std::chrono::duration<double, std::milli>(elapsed).count() /
                                  static_cast<double>(duration_.count()),
                              0.0, 1.0);
  return from_ + (to_ - from_) * t;
}

bool AnimatedValue::isRunning() const {
  // Ends exactly when t clamps to 1 and the value equals the target.
  return value() != to_;
}

void AnimatedValue::animateTo(double target) {
  if (target == to_) {
    return;
  }
  // Starting from the current value lets a retarget mid-animation continue without a jump.
  from_ = value();
  to_ = target;
  start_ = Clock::current().steadyNow();
  frames_.cancel();
  if (onFrame_) {
    onFrame_();
  }
  frames_ = Clock::current().repeating(std::chrono::milliseconds(16), owner_, [this] {
    if (onFrame_) {
      onFrame_();
    }
    if (!isRunning()) {
      frames_.cancel();
    }
  });
}

void AnimatedValue::jumpTo(double value) {
  frames_.cancel();
  from_ = value;
  to_ = value;
  if (onFrame_) {
    onFrame_();
  }
}

} // namespace zorpa_components
