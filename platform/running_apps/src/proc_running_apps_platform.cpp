/*
 * Looks up a process on Linux through `/proc`. The process exists if its numbered folder does, and
 * its program path is read from that folder's `exe` link.
 */
#include "platform/running_apps/proc_running_apps_platform.h"

#include <filesystem>
#include <system_error>

namespace platform {
namespace {

class ProcRunningApplications : public RunningAppsPlatform {
public:
  std::optional<RunningApplication> byProcessId(std::int64_t processId) override {
    // Zero and negative ids are answered as absent before any path is formed.
    if (processId <= 0) {
      return std::nullopt;
    }
    const std::filesystem::path folder = "/proc/" + std::to_string(processId);
    std::error_code error;
    // The `error_code` overload makes a failing file system call count as no such process instead
    // of throwing.
    if (!std::filesystem::is_directory(folder, error)) {
      return std::nullopt;
    }
    RunningApplication app;
    app.processId = processId;
    // Unreadable for processes of other users; the process still runs.
    const auto exe = std::filesystem::read_symlink(folder / "exe", error);
    // When the link cannot be read, `executablePath` stays empty; `bundleIdentifier` is never set
    // here.
    if (!error) {
      app.executablePath = exe.string();
    }
    return app;
  }
};

} // namespace

std::shared_ptr<RunningAppsPlatform> makeProcRunningAppsPlatform() {
  return std::make_shared<ProcRunningApplications>();
}

} // namespace platform
