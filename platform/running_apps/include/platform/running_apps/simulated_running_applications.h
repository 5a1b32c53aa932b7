/*
 * Declares an in-memory source of running applications, filled with `add` and looked up by process
 * id with `byProcessId`.
 */
#pragma once

#include "platform/running_apps/running_applications.h"

#include <map>

namespace platform {

class SimulatedRunningApplications : public RunningAppsPlatform {
public:
  std::optional<RunningApplication> byProcessId(std::int64_t processId) override;
  void add(std::int64_t processId, std::optional<std::string> bundleIdentifier);

private:
  std::map<std::int64_t, RunningApplication> apps_;
};

} // namespace platform
