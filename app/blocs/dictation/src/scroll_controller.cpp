/*
 * Animates a scroll area's vertical bar to an offset with a cubic ease-out, stepping every 16 ms
 * on the runtime clock.
 */
#include "blocs/dictation/scroll_controller.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace lorvo_app {

void ScrollController::animateTo(int offset, std::chrono::milliseconds duration) {
  if (!area_) {
    return;
  }
  QScrollBar *bar = area_->verticalScrollBar();
  const int from = bar->value();
  // Each call makes a new lifetime for its timer and drops the previous call's lifetime.
  animation_ = std::make_unique<runtime::Lifetime>();
  auto &clock = runtime::Clock::current();
  const auto start = clock.steadyNow();
  // A non-positive duration, or no distance to cover, jumps at once.
  if (duration.count() <= 0 || from == offset) {
    bar->setValue(offset);
    return;
  }
  QPointer<QScrollBar> target = bar;
  auto timer = std::make_shared<runtime::TimerHandle>();
  *timer = clock.repeating(
      std::chrono::milliseconds(16), *animation_, [target, from, offset, start, duration, timer] {
        // Once the bar has been destroyed, the timer stops itself.
        if (!target) {
          timer->cancel();
          return;
        }
        const double t = std::clamp(double(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               runtime::Clock::current().steadyNow() - start)
                                               .count()) /
                                        double(duration.count()),
                                    0.0, 1.0);
        // Example: halfway through, t is 0.5 and eased is 1 - 0.125 = 0.875, so seven eighths of
        // the distance are covered.
        const double eased = 1 - std::pow(1 - t, 3);
        target->setValue(int(std::lround(from + (offset - from) * eased)));
        if (t >= 1) {
          timer->cancel();
        }
      });
}

} // namespace lorvo_app
