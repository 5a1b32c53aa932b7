#pragma once

#include "runtime/clock.h"
#include "runtime/lifetime.h"

#include <functional>

namespace zorpa_components {

// A number that moves linearly to its target over a fixed duration, timed by the injectable
// clock so that tests step through an animation without sleeping. While it moves it calls
// `onFrame` about every 16 ms (typically the owner's update()). Main thread only.
class AnimatedValue {
public:
  AnimatedValue(double initial, runtime::Clock::Duration duration,
                runtime::LifetimeRef owner, std::function<void()> onFrame);
  ~AnimatedValue();
  AnimatedValue(const AnimatedValue &) = delete;
  AnimatedValue &operator=(const AnimatedValue &) = delete;

  // Starts moving from the value shown now to `target`; no-op when that is already the target.
  void animateTo(double target);
  // Shows `value` at once.
  void jumpTo(double value);

  double target() const { return to_; }
  // The value shown at the clock's current time.
  double value() const;
  bool isRunning() const;
  runtime::Clock::Duration duration() const { return duration_; }

private:
  double from_;
  double to_;
  runtime::Clock::SteadyTime start_{};
  runtime::Clock::Duration duration_;
  runtime::LifetimeRef owner_;
  std::function<void()> onFrame_;
  runtime::TimerHandle frames_;
};

// The kit's duration of every animated change of a clickable view.
inline constexpr runtime::Clock::Duration kAnimationDuration{200};

} // namespace zorpa_components
