#include "platform/crash_reporting/simulated_crash_reporting.h"

#include "engine/async.h"

#include <stdexcept>

namespace platform {

QCoro::Task<> SimulatedCrashReporting::start(CrashReportingOptions options,
                                             std::function<void()> onStarted) {
  if (startedWith_) {
    throw std::logic_error("crash reporting is already started");
  }
  startedWith_ = std::move(options);
  engine::OneShotResult<void> turn;
  engine::postToMainThread([turn] { turn.complete(); });
  QCoro::Task<> waiting = turn.wait();
  co_await std::move(waiting);
  if (onStarted) {
    onStarted();
  }
}

void SimulatedCrashReporting::reportNonFatal(NonFatalError error) noexcept {
  try {
    nonFatalErrors_.push_back(std::move(error));
  } catch (...) {
    // Out of memory: the error is dropped; recording must never throw into the error handler.
  }
}

} // namespace platform
