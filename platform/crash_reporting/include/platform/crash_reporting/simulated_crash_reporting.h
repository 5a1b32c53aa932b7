#pragma once

#include "platform/crash_reporting/crash_reporting.h"

#include <optional>
#include <vector>

namespace platform {

// Records the start and the non-fatal errors; the start callback runs on the next turn of the
// event loop, as with the real client. Sends nothing.
class SimulatedCrashReporting : public CrashReportingPlatform {
public:
  QCoro::Task<> start(CrashReportingOptions options, std::function<void()> onStarted) override;
  void reportNonFatal(NonFatalError error) noexcept override;

  // The options of the start, once started.
  const std::optional<CrashReportingOptions> &startedWith() const { return startedWith_; }
  const std::vector<NonFatalError> &nonFatalErrors() const { return nonFatalErrors_; }

private:
  std::optional<CrashReportingOptions> startedWith_;
  std::vector<NonFatalError> nonFatalErrors_;
};

} // namespace platform
