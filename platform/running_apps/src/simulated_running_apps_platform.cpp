/*
 * Answers process-id lookups from a map that `add` fills, for simulated runs and tests.
 */
#include "platform/running_apps/simulated_running_apps_platform.h"

namespace platform {

std::optional<RunningApplication>
SimulatedRunningAppsPlatform::byProcessId(std::int64_t processId) {
  auto it = apps_.find(processId);
  if (it == apps_.end()) {
    return std::nullopt;
  }
  // Returns a copy of the entry; an unknown id gives nullopt.
  return it->second;
}

void SimulatedRunningAppsPlatform::add(std::int64_t processId,
                                       std::optional<std::string> bundleIdentifier) {
  // Adding an id again replaces its entry; the executable path is left empty.
  apps_[processId] = RunningApplication{processId, std::move(bundleIdentifier), {}};
}

} // namespace platform
