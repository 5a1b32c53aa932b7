#pragma once

#include "platform/system_log/system_log_platform.h"

#include <string>
#include <vector>

namespace platform {

// Captures the lines, in order, for tests to read.
class SimulatedSystemLogPlatform : public SystemLogPlatform {
public:
  void write(std::string_view message) override { lines_.emplace_back(message); }
  const std::vector<std::string> &lines() const { return lines_; }
  void clear() { lines_.clear(); }

private:
  std::vector<std::string> lines_;
};

} // namespace platform
