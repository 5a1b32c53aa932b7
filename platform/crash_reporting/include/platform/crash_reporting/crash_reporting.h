#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// What the program sets when it starts crash reporting.
struct CrashReportingOptions {
  // Where reports are sent: the address of the crash-report service (with its key). Empty: no
  // report leaves the machine; they stay on disk and their count is logged at start.
  QUrl endpoint;
};

// An error that did not end the program, handed over by the uncaught-error handler. Holds the
// name of the work that failed and the error's text; no user data (the handler never carries
// tokens, transcripts or keystrokes).
struct NonFatalError {
  QString what;
  QString message;

  bool operator==(const NonFatalError &) const = default;
};

// The crash-reporting client of the program. `start` installs the handler of fatal errors, hands
// the reports left by earlier runs to the endpoint (in the background) and then calls the start
// callback, which mounts the views. Called on the main thread; completes there.
class CrashReportingPlatform {
public:
  virtual ~CrashReportingPlatform() = default;

  // Starts the client with `options` and calls `onStarted` once on the main thread (on a later
  // turn of the event loop, never inside the call); completes after `onStarted` has returned.
  // A second start fails (std::logic_error) and does not call its callback. Sending old reports
  // does not delay the callback.
  virtual QCoro::Task<> start(CrashReportingOptions options, std::function<void()> onStarted) = 0;

  // Records an error that did not end the program. Kept with the reports of the run and sent
  // like them. Errors reported before `start` are kept too. Never throws.
  virtual void reportNonFatal(NonFatalError error) noexcept = 0;
};

} // namespace platform
