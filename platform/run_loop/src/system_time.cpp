/*
 * Real-time versions of the platform interfaces: the steady clock, the Qt main loop, a thread
 * sleep and a random source, each handed out as a `shared_ptr` by its factory. `runFor` is built
 * on `runOnce`, bounding each turn by the time left and by `kSlice`.
 */
#include "platform/run_loop/system_time.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <random>
#include <thread>

namespace platform {
namespace {

class SteadyClockPlatform : public ClockPlatform {
public:
  std::chrono::nanoseconds now() const override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
};

class QtMainRunLoopPlatform : public RunLoopPlatform {
public:
  void runOnce(std::chrono::nanoseconds maxDuration) override {
    // A precise timer (whole milliseconds, rounded down) bounds the wait; the dispatcher returns
    // after the first batch of events it handled, be it that timer or anything else that was ready.
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    // The bound is floored to whole milliseconds: 1 s / 240 (about 4.17 ms) becomes 4 ms, and any
    // bound under 1 ms becomes 0 ms.
    bound.start(std::chrono::floor<std::chrono::milliseconds>(maxDuration));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  void runFor(std::chrono::nanoseconds duration) override {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The time left is measured again after each turn against a fixed deadline, so turns that
    // return early do not stretch the total. The loop stops once the deadline has passed.
    for (auto left = duration; left > std::chrono::nanoseconds::zero();
         left = deadline - std::chrono::steady_clock::now()) {
      runOnce(std::min(left, kSlice));
    }
  }
};

class ThreadSleeperPlatform : public SleeperPlatform {
public:
  void sleepFor(std::chrono::microseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

class SystemRandomPlatform : public RandomPlatform {
public:
  // Seeded once from `std::random_device`, so draws differ from run to run.
  SystemRandomPlatform() : engine_(std::random_device{}()) {}
  std::int64_t uniformInt(std::int64_t low, std::int64_t high) override {
    // Both bounds are inclusive, and `low` must not exceed `high`.
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }

private:
  std::mt19937_64 engine_;
};

} // namespace

std::shared_ptr<ClockPlatform> makeSystemClockPlatform() {
  return std::make_shared<SteadyClockPlatform>();
}
std::shared_ptr<RunLoopPlatform> makeMainRunLoopPlatform() {
  return std::make_shared<QtMainRunLoopPlatform>();
}
std::shared_ptr<SleeperPlatform> makeThreadSleeperPlatform() {
  return std::make_shared<ThreadSleeperPlatform>();
}
std::shared_ptr<RandomPlatform> makeSystemRandomPlatform() {
  return std::make_shared<SystemRandomPlatform>();
}

} // namespace platform
