/*
 * Tests LinuxCrashReporting end to end: a separate trigger program, found through
 * LORVO_CRASH_TRIGGER, starts reporting into a temporary folder and dies by a real signal, and the
 * tests then read the report files it left. Later "starts" are simulated by making a fresh
 * LinuxCrashReporting, running start() and then uploadsFinished() against a local DevBackend,
 * which records every request and can be scripted to answer the next one with a given status. The
 * fixture's log list collects each line the code under test logs, so tests compare exact log text.
 * Further tests cover endpoint checks, folder and file modes, the default folder and the simulated
 * double.
 */
#include "platform/crash_reporting/linux_crash_reporting.h"
#include "platform/crash_reporting/simulated_crash_reporting.h"

#include "report_uploads.h"

#include "dev_backend/dev_backend.h"
#include "testing/event_loop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace platform {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Each test gets a fresh temporary home, a crash folder path under it, an empty log and a running
// backend.
class LinuxCrashReportingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    // The folder is not created here; the crashing program or the code under test makes it, which
    // lets the mode test see folders made anew.
    folder = home.path() + "/state/Lorvo/crashes";
    ASSERT_TRUE(backend.start());
  }

  // Each call stands for a new program start with the same folder and version; the callback
  // appends every logged line to `log`.
  std::unique_ptr<LinuxCrashReporting> makeReporting() {
    return std::make_unique<LinuxCrashReporting>(LinuxCrashReporting::Settings{
        folder, QStringLiteral("9.8.7 (42)"), [this](const QString &line) { log.append(line); }});
  }

  QUrl crashEndpoint() const {
    return QUrl(QString::fromStdString(backend.baseUrl()) + dev_backend::paths::kCrashReports);
  }

  QStringList reports() const { return crash_uploads::reportFiles(folder); }

  // An unreadable or missing file gives an empty array, so it shows up as a content mismatch
  // instead of stopping the test.
  static QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Runs the test-only crash program; it starts crash reporting into `folder` and faults.
  void crashWith(const char *signalName, int expectedSignal) {
    // The trigger is expected to end by the signal itself: a crash exit whose exit code equals the
    // signal number, e.g. 11 for SIGSEGV.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The sanitizers keep out of the way, so the signal reaches the program's own handler.
    environment.insert("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                                       "handle_sigill=0:handle_abort=0:detect_leaks=0");
    process.setProcessEnvironment(environment);
    // Arguments are the report folder, the signal name and the marker text the report must not
    // contain.
    process.start(qEnvironmentVariable("LORVO_CRASH_TRIGGER"),
                  {folder, QString::fromLatin1(signalName), QString::fromLatin1(kMarker)});
    ASSERT_TRUE(process.waitForFinished(60'000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit)
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), expectedSignal);
  }

  // Writes a report as an earlier run would have left it, last written `age` ago.
  void leaveReport(const QString &name, const QByteArray &content, std::chrono::hours age) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
    // Written out first, or closing the file would set its time anew.
    ASSERT_TRUE(file.flush());
    // Moves the modification time back by `age` in seconds; e.g. hours(1) sets it 3600 seconds
    // before now, which is what the age bound is judged by.
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(
                             -std::chrono::duration_cast<std::chrono::seconds>(age).count()),
                         QFileDevice::FileModificationTime));
  }

  // An address on the loopback host where nothing listens.
  static QUrl unreachableEndpoint() {
    // Listening on the loopback host with no port lets the system pick a free one; closing it
    // right away leaves a port number with no listener behind it.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/report").arg(port));
  }

  static constexpr const char *kMarker = "clipboard text that must not leak";

  QTemporaryDir home;
  QString folder;
  QStringList log;
  dev_backend::DevBackend backend;
};

TEST_F(LinuxCrashReportingTest, AFatalSignalLeavesOneReportWithSignalBacktraceVersionAndTime) {
  struct Case {
    const char *name;
    int signal;
  };
  const std::vector<Case> cases = {
      {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}, {"SIGBUS", SIGBUS},
      {"SIGFPE", SIGFPE},   {"SIGILL", SIGILL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied per case so each crash must leave exactly one report, not one per earlier case.
    QDir(folder).removeRecursively();
    // The report's time has whole seconds, so it is checked against these whole-second bounds,
    // inclusive on both ends.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    crashWith(c.name, c.signal);
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QStringList files = reports();
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_THAT(QFileInfo(files[0]).fileName().toStdString(),
                ::testing::MatchesRegex("crash-[0-9]+-[0-9]+-[0-9]+\\.txt"));
    // The report must carry no read bit for group or others.
    EXPECT_EQ(QFile(files[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QString report = QString::fromUtf8(contentOf(files[0]));
    EXPECT_TRUE(report.startsWith("Lorvo crash report\nkind: fatal\nversion: 9.8.7 (42)\n"))
        << report.toStdString();
    EXPECT_THAT(
        report.toStdString(),
        HasSubstr(QStringLiteral("signal: %1 (%2)\n").arg(c.name).arg(c.signal).toStdString()));
    // Only the ISO form ending in Z is accepted, matching the UTC text the signal-safe formatter
    // writes.
    const QRegularExpressionMatch time = QRegularExpression("\ntime: ([0-9T:-]+Z)\n").match(report);
    ASSERT_TRUE(time.hasMatch());
    const qint64 at = QDateTime::fromString(time.captured(1), Qt::ISODate).toSecsSinceEpoch();
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
    // The crashing thread's frames, named and placed in their module.
    EXPECT_THAT(report.toStdString(), HasSubstr("\nbacktrace:\n#0 0x"));
    // An optimised build may name the faulting part of the function by a clone of it
    // (`lorvo_crash_test_fault.cold`).
    EXPECT_THAT(report.toStdString(),
                ::testing::ContainsRegex(" lorvo_crash_test_fault(\\.[A-Za-z0-9_.]+)?\\+0x"));
    EXPECT_THAT(report.toStdString(), HasSubstr(" main+0x"));
    // The module is named by its file, so the frame lines place addresses inside the trigger
    // program.
    EXPECT_THAT(report.toStdString(), HasSubstr("crash_reporting_trigger+0x"));
    EXPECT_THAT(report.toStdString(), Not(HasSubstr(kMarker)));
    // No temporary `.partial` file may remain once the crash report is complete.
    EXPECT_THAT(QDir(folder).entryList({"*.partial"}, QDir::Files), IsEmpty());
  }
}

TEST_F(LinuxCrashReportingTest, TheNextStartSendsTheReportToTheEndpointAndRemovesIt) {
  crashWith("SIGSEGV", SIGSEGV);
  ASSERT_THAT(reports(), SizeIs(1));
  const QByteArray report = contentOf(reports()[0]);

  auto reporting = makeReporting();
  int startedCalls = 0;
  // The start callback must run exactly once even though an upload follows.
  testing_support::runTask(reporting->start({crashEndpoint()}, [&] { ++startedCalls; }));
  EXPECT_EQ(startedCalls, 1);
  // Request and log checks come only after the uploads have been awaited.
  testing_support::runTask(reporting->uploadsFinished());

  const auto sent = backend.requestsTo(dev_backend::paths::kCrashReports);
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_EQ(sent[0].method, "POST");
  // The body is the file's bytes unchanged, and the file is removed only after the 2xx answer.
  EXPECT_EQ(sent[0].body, report);
  EXPECT_THAT(reports(), IsEmpty());
  EXPECT_THAT(log, ::testing::ElementsAre("Crash reporting: sent 1 report"));
}

TEST_F(LinuxCrashReportingTest, AReportIsKeptUnlessTheEndpointAnswers2xx) {
  struct Case {
    int status;
    const char *logged;
  };
  const std::vector<Case> cases = {
      {500, "Crash reporting: sent 0 reports, kept 1 report (HTTP 500)"},
      {404, "Crash reporting: sent 0 reports, kept 1 report (HTTP 404)"},
      {302, "Crash reporting: sent 0 reports, kept 1 report (HTTP 302)"},
      {429, "Crash reporting: sent 0 reports, kept 1 report (HTTP 429)"},
  };
  // One report serves all four cases because each refusal keeps it; four refusals stay below the
  // five starts after which a report is given up.
  crashWith("SIGABRT", SIGABRT);
  ASSERT_THAT(reports(), SizeIs(1));
  const QByteArray report = contentOf(reports()[0]);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    log.clear();
    // Clears the backend's recorded requests so each case counts only its own.
    backend.clearLog();
    dev_backend::ScriptedReply refusal;
    refusal.status = c.status;
    // The redirect points back at the same endpoint, yet exactly one request is recorded, so it is
    // not followed and counts as a refusal.
    if (c.status == 302) {
      refusal.headers.push_back({"Location", QByteArray::fromStdString(backend.baseUrl()) +
                                                 dev_backend::paths::kCrashReports});
    }
    backend.scriptNext(dev_backend::paths::kCrashReports, refusal);
    auto reporting = makeReporting();
    testing_support::runTask(reporting->start({crashEndpoint()}, [] {}));
    testing_support::runTask(reporting->uploadsFinished());
    EXPECT_THAT(backend.requestsTo(dev_backend::paths::kCrashReports), SizeIs(1));
    ASSERT_THAT(reports(), SizeIs(1));
    EXPECT_EQ(contentOf(reports()[0]), report);
    EXPECT_THAT(log, ::testing::ElementsAre(c.logged));
  }
}

// Each start makes at most one attempt per report; what the endpoint answers decides whether the
// report stays, and the queue's bounds decide when it stops waiting.
TEST_F(LinuxCrashReportingTest, AReportLeavesTheQueueWhenSentRefusedTooOftenOrTooOld) {
  using std::chrono::hours;
  const QByteArray small = "Lorvo crash report\nkind: fatal\nversion: 1\nsignal: SIGSEGV (11)\n";
  QByteArray oversized = "Lorvo crash report\nkind: fatal\nversion: 1\nbacktrace:\n";
  // Grows the report until it exceeds the byte limit by more than 80,000 bytes, so it must be cut
  // when sent.
  for (int frame = 0; oversized.size() <= LinuxCrashReporting::kMaxReportBytes + 80'000; ++frame) {
    oversized += "#" + QByteArray::number(frame) + " 0x7f00 some_function+0x10 (/usr/lib/x.so)\n";
  }
  // One hour on either side of the age bound, which the expected log text gives as 30 days.
  const hours tooOld = LinuxCrashReporting::kMaxReportAge + hours(1);
  const hours nearlyTooOld = LinuxCrashReporting::kMaxReportAge - hours(1);
  const QString refused = "Crash reporting: sent 0 reports, kept 1 report (HTTP 500)";
  const QString givenUp = "Crash reporting: sent 0 reports, removed 1 report refused at 5 starts";
  const QString sent = "Crash reporting: sent 1 report";
  const QUrl unreachable = unreachableEndpoint();
  // The network error text names the unreachable port, so the expected line is built from it.
  const QString unanswered =
      QStringLiteral("Crash reporting: sent 0 reports, kept 1 report (Network error: no "
                     "connection to 127.0.0.1:%1. Check your internet connection and the server "
                     "address.)")
          .arg(unreachable.port());
  struct Case {
    const char *name;
    QByteArray content;
    hours age;
    // What the endpoint answers at each start; none: nothing listens.
    std::vector<std::optional<int>> answers;
    int requests;
    QStringList logged;
  };
  // In "refused at every start" the sixth start finds nothing and logs nothing, so five log lines
  // and five requests. In "no answer is no attempt" five unreachable starts do not count toward
  // the limit of five, so the report survives to be sent at the sixth. The oversized report's
  // second start also finds nothing to send.
  const std::vector<Case> cases = {
      {"an oversized report is sent cut, once", oversized, hours(0), {200, 200}, 1, {sent}},
      {"refused at every start",
       small,
       hours(0),
       {500, 500, 500, 500, 500, 500},
       5,
       {refused, refused, refused, refused, givenUp}},
      {"refused four times, then taken",
       small,
       hours(0),
       {503, 500, 500, 500, 200},
       5,
       {refused.chopped(4) + "503)", refused, refused, refused, sent}},
      {"no answer is no attempt",
       small,
       hours(0),
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 200},
       1,
       {unanswered, unanswered, unanswered, unanswered, unanswered, sent}},
      {"too old is removed unsent",
       small,
       tooOld,
       {200},
       0,
       {"Crash reporting: removed 1 report older than 30 days"}},
      {"old but within the bound is sent", small, nearlyTooOld, {200}, 1, {sent}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder).removeRecursively();
    backend.clearLog();
    backend.clearScripts();
    log.clear();
    leaveReport("crash-1700000000-7-7.txt", c.content, c.age);
    // Each answer is one simulated program start, with a new instance and at most one upload
    // attempt.
    for (const std::optional<int> &answer : c.answers) {
      QUrl endpoint = crashEndpoint();
      if (answer) {
        dev_backend::ScriptedReply reply;
        reply.status = *answer;
        backend.scriptNext(dev_backend::paths::kCrashReports, reply);
      } else {
        // Nothing is scripted for this start; the request never reaches the backend, so it is not
        // counted in `requests`.
        endpoint = unreachable;
      }
      auto reporting = makeReporting();
      testing_support::runTask(reporting->start({endpoint}, [] {}));
      testing_support::runTask(reporting->uploadsFinished());
    }
    const auto requests = backend.requestsTo(dev_backend::paths::kCrashReports);
    EXPECT_THAT(requests, SizeIs(c.requests));
    // The report is gone, and so is its count of attempts.
    EXPECT_THAT(QDir(folder).entryList(QDir::Files), IsEmpty());
    // Whole logs are compared, so extra or missing lines at any start fail the case.
    EXPECT_EQ(log.join('\n').toStdString(), c.logged.join('\n').toStdString());
    for (const auto &request : requests) {
      EXPECT_LE(request.body.size(), LinuxCrashReporting::kMaxReportBytes);
      // A report within the limit is sent byte for byte.
      if (c.content.size() <= LinuxCrashReporting::kMaxReportBytes) {
        EXPECT_EQ(request.body, c.content);
        continue;
      }
      // Whole lines of the start, then what was cut.
      const QRegularExpressionMatch note =
          QRegularExpression("\ncut: first ([0-9]+) of ([0-9]+) bytes\n$")
              .match(QString::fromUtf8(request.body));
      ASSERT_TRUE(note.hasMatch()) << request.body.right(200).toStdString();
      const qsizetype kept = note.captured(1).toLongLong();
      EXPECT_EQ(note.captured(2).toLongLong(), c.content.size());
      // Kept bytes end with the newline just before "cut:"; e.g. a note starting at index 999
      // means kept is 1000 and the body's first 1000 bytes end at a line break.
      EXPECT_EQ(kept, note.capturedStart(0) + 1);
      EXPECT_TRUE(c.content.startsWith(request.body.left(kept)));
      // Cutting at whole lines may give up only a little room below the limit.
      EXPECT_GT(kept, LinuxCrashReporting::kMaxReportBytes - 200);
    }
  }
}

TEST_F(LinuxCrashReportingTest, AReportRefusedInThisRunWaitsForTheNextStart) {
  leaveReport("crash-1700000000-7-7.txt", "Lorvo crash report\nkind: fatal\n",
              std::chrono::hours(0));
  dev_backend::ScriptedReply refusal;
  refusal.status = 500;
  backend.scriptNext(dev_backend::paths::kCrashReports, refusal);
  auto reporting = makeReporting();
  testing_support::runTask(reporting->start({crashEndpoint()}, [] {}));
  testing_support::runTask(reporting->uploadsFinished());
  ASSERT_THAT(backend.requestsTo(dev_backend::paths::kCrashReports), SizeIs(1));

  // A new error is sent as it comes; the refused report is not sent with it again.
  reporting->reportNonFatal({"pasting", "no window"});
  testing_support::runTask(reporting->uploadsFinished());
  const auto sent = backend.requestsTo(dev_backend::paths::kCrashReports);
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_THAT(sent[1].body.toStdString(), HasSubstr("kind: non-fatal"));
  // The refused report stays for a later start, and the sent error leaves no file behind.
  EXPECT_THAT(reports(), SizeIs(1));
}

TEST_F(LinuxCrashReportingTest, PathsInTheHomeFolderAreSentFromTilde) {
  const QByteArray savedHome = qgetenv("HOME");
  const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
  const QFileInfo program(qEnvironmentVariable("LORVO_CRASH_TRIGGER"));
  // The backtrace names the program by its real path.
  const QString programFolder = QFileInfo(program.canonicalFilePath()).path();
  const QString asWritten = "(" + programFolder + "/crash_reporting_trigger+0x";
  const QString message = "cannot open /home/al/.local/share/Lorvo/app_db_v1 (beside "
                          "/home/alice/notes, /srv/home/al/x, /home/al.old and /home/al)";
  const QString messageFromTilde = "cannot open ~/.local/share/Lorvo/app_db_v1 (beside "
                                   "/home/alice/notes, /srv/home/al/x, /home/al.old and ~)";
  struct Case {
    QString home;
    QString programSent;
    QString messageSent;
  };
  // The second case makes HOME a string prefix of the folder that ends mid-name, so nothing is
  // replaced. The /home/al cases replace only a whole path part: /home/alice, /srv/home/al and
  // /home/al.old stay, while /home/al/... and a bare /home/al do not. HOME set to "/" replaces
  // nothing.
  const std::vector<Case> cases = {
      {program.absolutePath(), "(~/crash_reporting_trigger+0x", message},
      {programFolder.chopped(1), asWritten, message},
      {"/home/al", asWritten, messageFromTilde},
      {"/home/al/", asWritten, messageFromTilde},
      {"/", asWritten, message},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.home.toStdString());
    QDir(folder).removeRecursively();
    backend.clearLog();
    crashWith("SIGSEGV", SIGSEGV);
    // HOME changes only after the trigger has written its report, so the expected tilde form in
    // the fatal report shows paths are rewritten when sent, by the sending process's HOME.
    qputenv("HOME", c.home.toUtf8());
    auto reporting = makeReporting();
    // Reported before start, so it waits on disk and goes out with the fatal report at start,
    // after it.
    reporting->reportNonFatal({"opening the history", message});
    testing_support::runTask(reporting->start({crashEndpoint()}, [] {}));
    testing_support::runTask(reporting->uploadsFinished());
    const auto sent = backend.requestsTo(dev_backend::paths::kCrashReports);
    ASSERT_THAT(sent, SizeIs(2));
    const std::string fatal = sent[0].body.toStdString();
    const std::string nonFatal = sent[1].body.toStdString();
    ASSERT_THAT(fatal, HasSubstr("kind: fatal\n"));
    EXPECT_THAT(fatal, HasSubstr(c.programSent.toStdString()));
    EXPECT_THAT(nonFatal, HasSubstr("\nmessage: " + c.messageSent.toStdString() + "\n"));
  }
}

TEST_F(LinuxCrashReportingTest, AnUnreachableEndpointKeepsEveryReport) {
  crashWith("SIGILL", SIGILL);
  crashWith("SIGFPE", SIGFPE);
  ASSERT_THAT(reports(), SizeIs(2));
  const QUrl endpoint = crashEndpoint();
  // The URL is taken before stopping, so it names the backend's port while nothing answers there.
  backend.stop();
  auto reporting = makeReporting();
  testing_support::runTask(reporting->start({endpoint}, [] {}));
  testing_support::runTask(reporting->uploadsFinished());
  EXPECT_THAT(reports(), SizeIs(2));
  ASSERT_THAT(log, SizeIs(1));
  // A single log line covers both kept reports; only its start is fixed because the network error
  // text may vary.
  EXPECT_THAT(log[0].toStdString(), HasSubstr("Crash reporting: sent 0 reports, kept 2 reports ("));
}

TEST_F(LinuxCrashReportingTest, WithoutAUsableEndpointReportsStayAndTheirCountIsLogged) {
  crashWith("SIGSEGV", SIGSEGV);
  crashWith("SIGBUS", SIGBUS);
  struct Case {
    QUrl endpoint;
    const char *logged;
  };
  const std::vector<Case> cases = {
      {QUrl(), "Crash reporting: 2 reports wait in %1; none is sent, as no endpoint is set"},
      {QUrl("http://crashes.example.org/report"),
       "Crash reporting: the endpoint is not used, as it is not an https address (http only on a "
       "loopback host); 2 reports wait in %1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.endpoint.toString().toStdString());
    log.clear();
    auto reporting = makeReporting();
    bool started = false;
    testing_support::runTask(reporting->start({c.endpoint}, [&] { started = true; }));
    testing_support::runTask(reporting->uploadsFinished());
    EXPECT_TRUE(started);
    EXPECT_THAT(reports(), SizeIs(2));
    EXPECT_THAT(log, ::testing::ElementsAre(QString::fromLatin1(c.logged).arg(folder)));
  }
  // Neither case may reach the backend at all.
  EXPECT_THAT(backend.requests(), IsEmpty());
}

TEST_F(LinuxCrashReportingTest, EndpointsMustBeHttpsOrLoopbackHttp) {
  struct Case {
    const char *endpoint;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"https://crashes.example.org/api/1/report?key=abc", true},
      {"http://127.0.0.1:8787/crash-reports/v1/report", true},
      {"http://localhost:9/x", true},
      {"http://[::1]:9/x", true},
      {"http://crashes.example.org/report", false},
      {"http://127.0.0.1.example.org/report", false},
      {"ftp://127.0.0.1/report", false},
      {"file:///tmp/report", false},
      {"/relative/report", false},
      {"", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(crash_uploads::isUsableEndpoint(QUrl(QString::fromLatin1(c.endpoint))), c.usable)
        << c.endpoint;
  }
}

TEST_F(LinuxCrashReportingTest, NonFatalErrorsBecomeOneLineReportsAndAreSentOnceStarted) {
  auto reporting = makeReporting();
  // Before the start the error is kept on disk only.
  reporting->reportNonFatal({"loading the settings", "file is broken\nsecond line"});
  ASSERT_THAT(reports(), SizeIs(1));
  const QString text = QString::fromUtf8(contentOf(reports()[0]));
  EXPECT_TRUE(text.startsWith("Lorvo crash report\nkind: non-fatal\nversion: 9.8.7 (42)\ntime: "))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nwhat: loading the settings\nmessage: file is broken second line\n"))
      << text.toStdString();
  EXPECT_THAT(backend.requests(), IsEmpty());

  testing_support::runTask(reporting->start({crashEndpoint()}, [] {}));
  testing_support::runTask(reporting->uploadsFinished());
  EXPECT_THAT(backend.requestsTo(dev_backend::paths::kCrashReports), SizeIs(1));
  // Once sent, the on-disk copy made before start is removed.
  EXPECT_THAT(reports(), IsEmpty());

  // Once started, each error is sent as it comes.
  reporting->reportNonFatal({"pasting", "no window"});
  testing_support::runTask(reporting->uploadsFinished());
  const auto sent = backend.requestsTo(dev_backend::paths::kCrashReports);
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_THAT(sent[1].body.toStdString(), HasSubstr("\nwhat: pasting\nmessage: no window\n"));
  EXPECT_THAT(reports(), IsEmpty());
}

TEST_F(LinuxCrashReportingTest, NonFatalErrorsOfOneRunAreCapped) {
  auto reporting = makeReporting();
  const QString longText(5000, QLatin1Char('x'));
  // Five over the cap; only the cap's worth of files is written.
  for (int i = 0; i < LinuxCrashReporting::kMaxNonFatalReportsPerRun + 5; ++i) {
    reporting->reportNonFatal({"work", longText});
  }
  const QStringList files = reports();
  EXPECT_THAT(files, SizeIs(LinuxCrashReporting::kMaxNonFatalReportsPerRun));
  // The cap is logged once, not once per dropped error.
  EXPECT_THAT(log,
              ::testing::ElementsAre(
                  "Crash reporting: more than 20 errors in this run; later ones are not kept"));
  // The 5000-character message is cut to the configured length, so the file stays near that size.
  EXPECT_LT(contentOf(files[0]).size(), LinuxCrashReporting::kMaxNonFatalMessageLength + 200);
}

TEST_F(LinuxCrashReportingTest, AHalfWrittenReportIsSentAtTheNextStart) {
  ASSERT_TRUE(QDir().mkpath(folder));
  // A report left half-written is still sent whole as it stands and then removed.
  QFile partial(folder + "/crash-1700000000-10-10.txt.partial");
  ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
  partial.write("Lorvo crash report\nkind: fatal\nversion: 9.8.7 (42)\nbacktrace:\n#0 0x1");
  partial.close();
  // Files that are no reports of ours are left alone.
  QFile other(folder + "/notes.txt");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();

  auto reporting = makeReporting();
  testing_support::runTask(reporting->start({crashEndpoint()}, [] {}));
  testing_support::runTask(reporting->uploadsFinished());
  const auto sent = backend.requestsTo(dev_backend::paths::kCrashReports);
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_THAT(sent[0].body.toStdString(), HasSubstr("kind: fatal"));
  // Only the file that is not a report remains afterwards.
  EXPECT_THAT(QDir(folder).entryList(QDir::Files), ::testing::ElementsAre("notes.txt"));
}

TEST_F(LinuxCrashReportingTest, TheReportFoldersAndEveryReportAreForTheUserAlone) {
  const auto modeOf = [](const QString &path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    // Keeps the permission and special bits, dropping the file type.
    return status.st_mode & 07777;
  };
  const QString state = home.path() + "/state";
  const QStringList folders = {state, state + "/Lorvo", folder};
  // A fatal report into folders made anew, and a non-fatal one into folders an earlier version
  // left open to everyone.
  crashWith("SIGSEGV", SIGSEGV);
  ASSERT_THAT(reports(), SizeIs(1));
  EXPECT_EQ(modeOf(reports()[0]), 0600u);
  for (const QString &made : folders) {
    EXPECT_EQ(modeOf(made), 0700u) << made.toStdString();
    // Opens each folder to 0755, standing for an earlier version that made them readable by
    // everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0755), 0);
  }
  QDir(folder).removeRecursively();
  // Only the crash folder is made anew; the folders above it keep the 0755 set just before.
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

  auto reporting = makeReporting();
  testing_support::runTask(reporting->start({}, [] {}));
  // Starting is enough to bring the crash folder back to 0700, even with no endpoint.
  EXPECT_EQ(modeOf(folder), 0700u);
  reporting->reportNonFatal({"pasting", "no window"});
  ASSERT_THAT(reports(), SizeIs(1));
  EXPECT_EQ(modeOf(reports()[0]), 0600u);
}

TEST_F(LinuxCrashReportingTest, StartsOnceAndCallsItsCallbackOnALaterTurn) {
  auto reporting = makeReporting();
  bool started = false;
  QCoro::Task<> starting = reporting->start({}, [&] { started = true; });
  // The callback has not run before the task is run.
  EXPECT_FALSE(started);
  testing_support::runTask(std::move(starting));
  EXPECT_TRUE(started);
  bool again = false;
  // A second start fails with logic_error and never runs its own callback.
  EXPECT_THROW(testing_support::runTask(reporting->start({}, [&] { again = true; })),
               std::logic_error);
  EXPECT_FALSE(again);
}

TEST(CrashReportFolderTest, FollowsTheStateHomeOrFallsBackToTheHomeFolder) {
  const QByteArray saved = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", "/srv/state");
  EXPECT_EQ(LinuxCrashReporting::defaultFolder(), "/srv/state/Lorvo/crashes");
  qputenv("XDG_STATE_HOME", "relative/state");
  // A relative XDG_STATE_HOME is not used; the folder falls back to .local/state under the home
  // folder, as when the variable is unset.
  EXPECT_EQ(LinuxCrashReporting::defaultFolder(), QDir::homePath() + "/.local/state/Lorvo/crashes");
  qunsetenv("XDG_STATE_HOME");
  EXPECT_EQ(LinuxCrashReporting::defaultFolder(), QDir::homePath() + "/.local/state/Lorvo/crashes");
  // Put back only if it was set; otherwise it is left unset from above.
  if (!saved.isNull()) {
    qputenv("XDG_STATE_HOME", saved);
  }
}

TEST(SimulatedCrashReportingTest, RecordsTheStartAndTheErrors) {
  SimulatedCrashReporting reporting;
  // Errors are recorded even before any start.
  reporting.reportNonFatal({"a", "b"});
  bool started = false;
  QCoro::Task<> starting =
      reporting.start({QUrl("https://crashes.example.org/1")}, [&] { started = true; });
  // The callback waits for a later turn, so it has not run when start returns its task.
  EXPECT_FALSE(started);
  testing_support::runTask(std::move(starting));
  EXPECT_TRUE(started);
  ASSERT_TRUE(reporting.startedWith());
  EXPECT_EQ(reporting.startedWith()->endpoint, QUrl("https://crashes.example.org/1"));
  EXPECT_THAT(reporting.nonFatalErrors(), ::testing::ElementsAre(NonFatalError{"a", "b"}));
  // The options from the first start are kept, so any second start throws.
  EXPECT_THROW(testing_support::runTask(reporting.start({}, [] {})), std::logic_error);
}

} // namespace
} // namespace platform
