/*
 * Declares an in-memory `RunningAppsPlatform`: entries come from `add`, and `byProcessId` answers
 * from `apps_`.
 */
#pragma once

#include "platform/running_apps/running_apps_platform.h"

#include <map>

namespace platform {

class SimulatedRunningAppsPlatform : public RunningAppsPlatform {
public:
  std::optional<RunningApplication> byProcessId(std::int64_t processId) override;
  void add(std::int64_t processId, std::optional<std::string> bundleIdentifier);

private:
  std::map<std::int64_t, RunningApplication> apps_;
};

} // namespace platform
