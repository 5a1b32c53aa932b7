/*
 * Keeps running applications in a map keyed by process id: `add` fills it and `byProcessId` looks
 * entries up.
 */
#include "platform/sim_running_applications.h"

namespace platform {

std::optional<RunningApplication> SimRunningApplications::byProcessId(std::int64_t processId) {
  auto it = apps_.find(processId);
  if (it == apps_.end()) {
    return std::nullopt;
  }
  // Returns a copy of the stored entry.
  return it->second;
}

void SimRunningApplications::add(std::int64_t processId,
                                 std::optional<std::string> bundleIdentifier) {
  // A second `add` with the same id replaces the entry; `executablePath` stays empty.
  apps_[processId] = RunningApplication{processId, std::move(bundleIdentifier), {}};
}

} // namespace platform
