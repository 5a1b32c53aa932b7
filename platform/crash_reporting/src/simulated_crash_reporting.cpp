#include "platform/crash_reporting/simulated_crash_reporting.h"

#include "runtime/next_turn.h"

#include <stdexcept>

namespace platform {

QCoro::Task<> SimulatedCrashReporting::start(CrashReportingOptions options,
                                             std::function<void()> onStarted) {
  if (startedWith_) {
    throw std::logic_error("crash reporting is already started");
  }
  startedWith_ = std::move(options);
  co_await runtime::nextTurn();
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
