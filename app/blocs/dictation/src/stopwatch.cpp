/*
 * Sums running intervals in microseconds from now(). start and stop do nothing when the watch is
 * already in that state. reset zeroes the sum and restarts the open interval without changing
 * running_.
 */
#include "blocs/dictation/stopwatch.h"

namespace lorvo_app {

void Stopwatch::start() {
  if (!running_) {
    running_ = true;
    startedAt_ = now();
  }
}

void Stopwatch::stop() {
  if (running_) {
    accumulated_ += std::chrono::duration_cast<std::chrono::microseconds>(now() - startedAt_);
    running_ = false;
  }
}

void Stopwatch::reset() {
  accumulated_ = std::chrono::microseconds(0);
  startedAt_ = now();
}

std::chrono::microseconds Stopwatch::elapsed() const {
  auto total = accumulated_;
  if (running_) {
    total += std::chrono::duration_cast<std::chrono::microseconds>(now() - startedAt_);
  }
  return total;
}

std::int64_t Stopwatch::elapsedMilliseconds() const {
  // Truncates: 249 999 µs reads as 249 ms.
  return elapsed().count() / 1000;
}

} // namespace lorvo_app
