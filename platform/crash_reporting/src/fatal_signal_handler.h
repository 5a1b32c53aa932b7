#pragma once

#include <csignal>
#include <optional>
#include <string>

namespace platform::fatal_signal_handler {

// The signals that end the program with a report: SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL.
inline constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Installs the process's handler of the fatal signals. On such a signal, on any thread, the
// handler writes one report into `folder` (made beforehand, at most 1 KiB of path) with the
// signal, the backtrace of the crashing thread, `version` and the time, using only
// async-signal-safe calls, and then hands the signal on to the action installed before it (the
// default action ends the process). A report is written under a temporary name and renamed
// when complete, so a half-written one never looks finished. Main thread. Installing again
// replaces folder and version. An error text when the handler could not be installed.
std::optional<std::string> install(const std::string &folder, const std::string &version);

// Puts back the actions that were installed before. Main thread.
void uninstall();

bool isInstalled();

// The name patterns of finished reports and of reports still being written.
inline constexpr const char *kReportPrefix = "crash-";
inline constexpr const char *kReportSuffix = ".txt";
inline constexpr const char *kPartialSuffix = ".partial";

} // namespace platform::fatal_signal_handler
