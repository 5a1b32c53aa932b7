/*
 * Sets up crash reporting on Linux and sends the reports it collects. start() prepares a folder
 * that only the user can open, installs the fatal signal handler, gives half-written reports their
 * finished names, builds the ReportQueue, removes expired reports, and starts an upload pass when
 * the endpoint is usable and reports are waiting. reportNonFatal() writes one report file per
 * call, up to a per-run limit, and starts uploads once start() has run. The object and each upload
 * pass share State. In it, the uploading and uploadAgain flags keep at most one pass running, and
 * uploadsIdle lets uploadsFinished() wait until no pass runs.
 */
#include "platform/crash_reporting/linux_crash_reporting.h"

#include "fatal_signal_handler.h"
#include "outgoing_report.h"
#include "report_queue.h"
#include "report_uploads.h"

#include "engine/async.h"
#include "platform/paths/paths_platform.h"
#include "platform/paths/private_files.h"
#include "runtime/next_turn.h"
#include "runtime/tasks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace platform {

// Reached through a shared pointer, so the upload pass and the start coroutine keep it alive even
// after the owning object is destroyed.
struct LinuxCrashReporting::State {
  Settings settings;
  bool started = false;
  bool installedHandler = false;
  QUrl endpoint;                                     // set only when usable
  std::shared_ptr<crash_uploads::ReportQueue> queue; // made at the start
  // uploading is true while a pass runs. uploadAgain records that a new report arrived during that
  // pass, which makes the loop in runUploads run one more pass.
  bool uploading = false;
  bool uploadAgain = false;
  // Completed whenever no pass is running. Each new pass replaces it with a fresh, uncompleted
  // one.
  engine::OneShotResult<void> uploadsIdle;
  // nonFatalWritten counts only committed files. nonFatalDropped counts calls refused after the
  // limit. nonFatalSequence keeps names apart when two reports share a millisecond and a process
  // id.
  int nonFatalWritten = 0;
  int nonFatalDropped = 0;
  int nonFatalSequence = 0;

  // Without a log callback, lines go to stderr, so a problem during start is still visible.
  void log(const QString &line) const {
    if (settings.log) {
      settings.log(line);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(line));
    }
  }
};

namespace {

// Makes the folder (and its parents) for the user alone, or narrows it to the user. An error
// text when it cannot.
QString prepareFolder(const QString &folder) {
  // An empty result means the folder exists and is ready. Any non-empty text is the reason it is
  // not.
  if (folder.isEmpty() || QDir::isRelativePath(folder)) {
    return QStringLiteral("the report folder must be an absolute path");
  }
  try {
    makePrivateFolder(folder);
  } catch (const std::runtime_error &error) {
    return QStringLiteral("cannot make the report folder %1 (%2)")
        .arg(folder, QString::fromStdString(error.what()));
  }
  return {};
}

// Control characters (line breaks among them) would break the report's line form.
QString oneLine(QString text, int maxLength) {
  // The ellipsis is added after truncation, so a 200-character text with maxLength 128 comes back
  // as 129 characters.
  if (text.size() > maxLength) {
    text.truncate(maxLength);
    text.append(QStringLiteral("…"));
  }
  for (QChar &c : text) {
    if (c.category() == QChar::Other_Control) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

// For example, plural(1, "report", "reports") gives "1 report" and plural(3, ...) gives "3
// reports". The callers also pass verb phrases such as "report waits".
QString plural(int count, const char *one, const char *many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString removedAsTooOld(int count) {
  return QStringLiteral("removed %1 older than %2 days")
      .arg(plural(count, "report", "reports"))
      .arg(LinuxCrashReporting::kMaxReportAge.count());
}

QString removedAsRefused(int count) {
  return QStringLiteral("removed %1 refused at %2 starts")
      .arg(plural(count, "report", "reports"))
      .arg(LinuxCrashReporting::kMaxSendAttempts);
}

} // namespace

QCoro::Task<> LinuxCrashReporting::runUploads(std::shared_ptr<State> state) {
  do {
    // Cleared before the pass starts, so only a request that arrives during this pass makes the
    // loop repeat.
    state->uploadAgain = false;
    QCoro::Task<crash_uploads::UploadOutcome> sending =
        crash_uploads::uploadReports(state->queue, state->endpoint);
    const crash_uploads::UploadOutcome outcome = co_await std::move(sending);
    // A pass that touched no report logs nothing. A pass that only kept reports still logs "sent 0
    // reports" first.
    if (outcome.sent > 0 || outcome.kept > 0 || outcome.expired > 0 || outcome.givenUp > 0) {
      QString line =
          QStringLiteral("Crash reporting: sent %1").arg(plural(outcome.sent, "report", "reports"));
      if (outcome.kept > 0) {
        line += QStringLiteral(", kept %1 (%2)")
                    .arg(plural(outcome.kept, "report", "reports"), outcome.problem);
      }
      if (outcome.givenUp > 0) {
        line += QStringLiteral(", ") + removedAsRefused(outcome.givenUp);
      }
      if (outcome.expired > 0) {
        line += QStringLiteral(", ") + removedAsTooOld(outcome.expired);
      }
      state->log(line);
    }
    // A report kept after an answer would be refused again at once; it waits for the next start.
    if (outcome.kept > 0) {
      state->uploadAgain = false;
    }
  } while (state->uploadAgain);
  // The flag is cleared before uploadsIdle is completed, so a waiter that resumes sees no pass
  // running and returns.
  state->uploading = false;
  state->uploadsIdle.complete();
}

void LinuxCrashReporting::startUploads(const std::shared_ptr<State> &state) {
  if (state->endpoint.isEmpty()) {
    return;
  }
  // While a pass is running, the request is only recorded. The running loop picks it up instead of
  // a second pass starting alongside it.
  if (state->uploading) {
    state->uploadAgain = true;
    return;
  }
  state->uploading = true;
  // A fresh result for this pass. The previous one is already complete, and uploadsFinished()
  // would otherwise return at once.
  state->uploadsIdle = engine::OneShotResult<void>();
  // The pass keeps the state alive; nobody waits for it.
  runtime::fireAndForget(runUploads(state), "sending crash reports");
}

LinuxCrashReporting::LinuxCrashReporting(Settings settings) : state_(std::make_shared<State>()) {
  state_->settings = std::move(settings);
  // Completed from the start, so uploadsFinished() returns immediately when no pass has ever run.
  state_->uploadsIdle.complete();
}

LinuxCrashReporting::~LinuxCrashReporting() {
  // Only an instance that installed the handler puts back the earlier actions.
  if (state_->installedHandler) {
    fatal_signal_handler::uninstall();
  }
}

const QString &LinuxCrashReporting::folder() const {
  return state_->settings.folder;
}

QString LinuxCrashReporting::defaultFolder() {
  return xdgApplicationFolder("XDG_STATE_HOME", ".local/state") + QStringLiteral("/crashes");
}

QCoro::Task<> LinuxCrashReporting::start(CrashReportingOptions options,
                                         std::function<void()> onStarted) {
  // started is set before any work, so even a start whose folder or handler failed cannot be
  // repeated.
  if (state_->started) {
    throw std::logic_error("crash reporting is already started");
  }
  state_->started = true;
  std::shared_ptr<State> state = state_;
  const QString folder = state->settings.folder;
  if (const QString problem = prepareFolder(folder); !problem.isEmpty()) {
    state->log(QStringLiteral("Crash reporting is off: %1").arg(problem));
  } else if (auto problem = fatal_signal_handler::install(folder.toStdString(),
                                                          state->settings.version.toStdString())) {
    state->log(QStringLiteral("Crash reporting is off: %1").arg(QString::fromStdString(*problem)));
  } else {
    state->installedHandler = true;
  }

  // Runs before the queue is built and the reports are counted, so reports a crash left
  // half-written are sent in this pass. This also happens when the handler could not be installed.
  crash_uploads::adoptPartialReports(folder);
  state->queue = std::make_shared<crash_uploads::ReportQueue>(
      folder, crash_uploads::QueueRules{kMaxSendAttempts, kMaxReportAge, kMaxReportBytes,
                                        crash_uploads::homeFoldersOfThisUser()});
  // Expired reports are removed before the waiting reports are counted, so the count and the log
  // line cover only reports that can still be sent.
  if (const int expired = state->queue->removeExpired(); expired > 0) {
    state->log(QStringLiteral("Crash reporting: ") + removedAsTooOld(expired));
  }
  const qsizetype waiting = crash_uploads::reportFiles(folder).size();
  if (options.endpoint.isEmpty()) {
    if (waiting > 0) {
      state->log(
          QStringLiteral("Crash reporting: %1 in %2; none is sent, as no endpoint is set")
              .arg(plural(static_cast<int>(waiting), "report waits", "reports wait"), folder));
    }
  } else if (!crash_uploads::isUsableEndpoint(options.endpoint)) {
    // This line is logged even when no report waits, so that the configuration problem is visible.
    state->log(QStringLiteral("Crash reporting: the endpoint is not used, as it is not an https "
                              "address (http only on a loopback host); %1 in %2")
                   .arg(plural(static_cast<int>(waiting), "report waits", "reports wait"), folder));
  } else {
    state->endpoint = options.endpoint;
    if (waiting > 0) {
      startUploads(state);
    }
  }

  // onStarted runs on a later turn of the event loop, never inside the caller's call to start().
  co_await runtime::nextTurn();
  if (onStarted) {
    onStarted();
  }
}

void LinuxCrashReporting::reportNonFatal(NonFatalError error) noexcept {
  try {
    State &state = *state_;
    // After the limit, each call only increments nonFatalDropped. The post-increment logs the
    // warning on the first dropped call only.
    if (state.nonFatalWritten >= kMaxNonFatalReportsPerRun) {
      if (state.nonFatalDropped++ == 0) {
        state.log(QStringLiteral("Crash reporting: more than %1 errors in this run; later ones "
                                 "are not kept")
                      .arg(kMaxNonFatalReportsPerRun));
      }
      return;
    }
    // The folder is checked on every call, because this can run before start() or after the folder
    // was removed.
    if (!prepareFolder(state.settings.folder).isEmpty()) {
      return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // For example, a result such as "<folder>/nonfatal-123-45-1.txt" matches the report name
    // pattern, so the queue picks it up. The sequence number rises even when the write later
    // fails.
    const QString name = QStringLiteral("%1/nonfatal-%2-%3-%4.txt")
                             .arg(state.settings.folder)
                             .arg(now.toMSecsSinceEpoch())
                             .arg(::getpid())
                             .arg(++state.nonFatalSequence);
    QString text;
    text += QStringLiteral("Lorvo crash report\nkind: non-fatal\n");
    text += QStringLiteral("version: %1\n").arg(oneLine(state.settings.version, 128));
    text += QStringLiteral("time: %1\n").arg(now.toString(Qt::ISODate));
    text += QStringLiteral("what: %1\n").arg(oneLine(error.what, kMaxNonFatalMessageLength));
    text += QStringLiteral("message: %1\n").arg(oneLine(error.message, kMaxNonFatalMessageLength));
    // QSaveFile writes to a temporary file and renames it on commit, so the queue never lists a
    // half-written non-fatal report.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
      return;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(text.toUtf8());
    if (!file.commit()) {
      return;
    }
    // Only a committed file counts toward the per-run limit.
    ++state.nonFatalWritten;
    // Before start() there is no queue and no endpoint. The report waits in the folder until
    // start() counts it.
    if (state.started) {
      startUploads(state_);
    }
  } catch (...) {
    // Recording an error must never raise one into the error handler.
  }
}

QCoro::Task<> LinuxCrashReporting::uploadsFinished() {
  std::shared_ptr<State> state = state_;
  // The loop checks again after each wait, because another pass may have begun with a fresh
  // uploadsIdle by the time this one completes.
  while (state->uploading) {
    engine::OneShotResult<void> idle = state->uploadsIdle;
    QCoro::Task<> waiting = idle.wait();
    co_await std::move(waiting);
  }
}

} // namespace platform
