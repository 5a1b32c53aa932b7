#pragma once

#include "platform/crash_reporting/crash_reporting.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// The crash-reporting client on Linux. At start it installs the process's fatal-signal handler
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL: a small report with the signal, the backtrace of the
// crashing thread, the version and the time, written with async-signal-safe calls only) and
// sends the reports that earlier runs left in its folder to the endpoint, one request each; a
// report is removed after a 2xx answer, after kMaxSendAttempts starts whose answer was not 2xx,
// or unsent when it is older than kMaxReportAge; no answer keeps it. What is sent is cut to
// kMaxReportBytes and names paths in the user's home folder from "~". Non-fatal errors become
// reports of their own in the same folder and are sent the same way. Without an endpoint (the
// default) nothing leaves the machine: the reports stay (up to their age) and their count is
// logged. An endpoint must be https, or http on a loopback host. Main thread.
class LinuxCrashReporting : public CrashReportingPlatform {
public:
  struct Settings {
    // Where reports are kept: made for the user alone (0700, missing parents too) or narrowed
    // to the user at the start; every report is 0600.
    QString folder = defaultFolder();
    // The program's version as reports name it, e.g. "0.1.0 (1)".
    QString version;
    // One line for the program's log; standard error when empty.
    std::function<void(const QString &line)> log;
  };

  explicit LinuxCrashReporting(Settings settings);
  // Puts back the signal actions that were there before its start.
  ~LinuxCrashReporting() override;
  LinuxCrashReporting(const LinuxCrashReporting &) = delete;
  LinuxCrashReporting &operator=(const LinuxCrashReporting &) = delete;

  QCoro::Task<> start(CrashReportingOptions options, std::function<void()> onStarted) override;
  void reportNonFatal(NonFatalError error) noexcept override;

  // Completes when no sending of reports is under way.
  QCoro::Task<> uploadsFinished();

  // $XDG_STATE_HOME/Lorvo/crashes; ~/.local/state/Lorvo/crashes when XDG_STATE_HOME is unset or
  // not an absolute path.
  static QString defaultFolder();
  const QString &folder() const;

  // At most this many non-fatal errors of one run are kept; later ones are counted only.
  static constexpr int kMaxNonFatalReportsPerRun = 20;
  // Longer error texts are cut to this many characters.
  static constexpr int kMaxNonFatalMessageLength = 2000;
  // A longer report is cut to this size when it is sent.
  static constexpr qint64 kMaxReportBytes = 512 * 1024;
  // A report refused at this many starts is removed.
  static constexpr int kMaxSendAttempts = 5;
  // A report older than this is removed unsent.
  static constexpr std::chrono::days kMaxReportAge{30};

private:
  struct State;
  static QCoro::Task<> runUploads(std::shared_ptr<State> state);
  static void startUploads(const std::shared_ptr<State> &state);

  std::shared_ptr<State> state_;
};

} // namespace platform
