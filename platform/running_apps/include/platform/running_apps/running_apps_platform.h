#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct RunningApplication {
  std::int64_t processId = 0;
  // The identifier of the application bundle; nullopt for a program without one.
  std::optional<std::string> bundleIdentifier;
  // The program's file, empty when it cannot be read.
  std::string executablePath;
};

class RunningAppsPlatform {
public:
  virtual ~RunningAppsPlatform() = default;
  // nullopt when no program runs with that process id.
  virtual std::optional<RunningApplication> byProcessId(std::int64_t processId) = 0;
};

} // namespace platform
