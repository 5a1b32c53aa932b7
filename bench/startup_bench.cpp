// Start-up of Lorvo against a minimal Qt Widgets program that shows a window of the same size,
// started alternately on the test session's X server: the time from the start of the process to
// its window's first frame, and the resident memory once that frame is drawn. Lorvo starts
// signed out, on the real platform, with the development backend as its backend. Run inside
// tools/with_test_session.sh (LORVO_TEST_X11_DISPLAY) on a release build; the rounds are
// LORVO_STARTUP_BENCH_ROUNDS (default 15), after one round that warms the caches and is not
// counted. A second reference, lorvo_text_page_window (a menu bar and a page of text in plain Qt,
// nothing of Lorvo's), starts in the same alternation and shows the least that a first frame like
// Lorvo's costs.
#include "first_frame_watch.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Start {
  double toFirstFrameMs = 0;
  double residentMb = 0;
};

struct Figures {
  std::vector<double> toFirstFrameMs;
  std::vector<double> residentMb;
};

// A bound that only ends a start that never shows its window.
constexpr int kStartBoundMs = 60000;

double median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double residentMbOf(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  static const QRegularExpression resident(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                           QRegularExpression::MultilineOption);
  const auto match = resident.match(QString::fromLatin1(status.readAll()));
  return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

// Starts `program`, waits for its first frame and ends it.
std::optional<Start> measureStart(bench_support::FirstFrameWatch &watch, const QString &program,
                                  const QProcessEnvironment &environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  watch.drawnBy(0); // what earlier starts left queued
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  if (!process.waitForStarted(kStartBoundMs)) {
    std::fprintf(stderr, "%s did not start: %s\n", qPrintable(program),
                 qPrintable(process.errorString()));
    return std::nullopt;
  }
  std::optional<Start> start;
  while (clock.elapsed() < kStartBoundMs && process.state() == QProcess::Running) {
    if (watch.drawnBy(process.processId())) {
      const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      start = Start{elapsed, residentMbOf(process.processId())};
      break;
    }
    // The X connection is read without blocking: the program's first frame is the event.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  process.kill();
  process.waitForFinished(kStartBoundMs);
  if (!start) {
    std::fprintf(stderr, "%s showed no frame\n", qPrintable(program));
  }
  return start;
}

QProcessEnvironment lorvoEnvironment(const QTemporaryDir &home, const QString &display,
                                     const QString &backend) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("DISPLAY", display);
  environment.insert("LORVO_PLATFORM", "linux");
  for (const char *folder : {"runtime", "config", "data", "state", "cache"}) {
    QDir().mkpath(home.filePath(folder));
  }
  QFile::setPermissions(home.filePath("runtime"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
  environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
  environment.insert("XDG_DATA_HOME", home.filePath("data"));
  environment.insert("XDG_STATE_HOME", home.filePath("state"));
  environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
  if (!backend.isEmpty()) {
    environment.insert("LORVO_BACKEND_URL", backend);
    environment.insert("LORVO_UPDATE_HOST", backend);
  }
  return environment;
}

// The development backend on a free port, with its data in `data` (each run a fresh one); its
// address, or empty when it does not start.
QString startDevelopmentBackend(QProcess &backend, const QString &folder, const QString &data) {
  backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  backend.start(folder + "/lorvo_dev_backend", {"--port", "0", "--data", data});
  if (!backend.waitForStarted(kStartBoundMs)) {
    return {};
  }
  static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
  QByteArray output;
  while (backend.waitForReadyRead(kStartBoundMs)) {
    output += backend.readAllStandardOutput();
    if (const auto match = listening.match(QString::fromUtf8(output)); match.hasMatch()) {
      return match.captured(1);
    }
  }
  return {};
}

void registerFigure(const std::string &name, const Figures &figures) {
  const double ms = median(figures.toFirstFrameMs);
  const double mb = median(figures.residentMb);
  const auto runs = static_cast<double>(figures.toFirstFrameMs.size());
  benchmark::RegisterBenchmark(name.c_str(),
                               [ms, mb, runs](benchmark::State &state) {
                                 for (auto _ : state) {
                                   state.SetIterationTime(ms / 1000.0);
                                 }
                                 state.counters["rss_MB"] = mb;
                                 state.counters["starts"] = runs;
                               })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  const QString display =
      qEnvironmentVariable("LORVO_TEST_X11_DISPLAY", qEnvironmentVariable("DISPLAY"));
  if (display.isEmpty()) {
    std::fprintf(stderr, "No X display: run inside tools/with_test_session.sh\n");
    return 1;
  }
  bench_support::FirstFrameWatch watch(qPrintable(display));
  if (!watch.valid()) {
    std::fprintf(stderr, "Cannot watch %s: %s\n", qPrintable(display), watch.error());
    return 1;
  }
  const QString folder = QCoreApplication::applicationDirPath();
  const int rounds = std::max(1, qEnvironmentVariableIntValue("LORVO_STARTUP_BENCH_ROUNDS") > 0
                                     ? qEnvironmentVariableIntValue("LORVO_STARTUP_BENCH_ROUNDS")
                                     : 15);
  QProcess backend;
  QTemporaryDir backendData;
  const QString backendUrl = startDevelopmentBackend(backend, folder, backendData.path());
  if (backendUrl.isEmpty()) {
    std::fprintf(stderr, "The development backend did not start\n");
    return 1;
  }
  QTemporaryDir home;
  const auto lorvo = lorvoEnvironment(home, display, backendUrl);
  auto reference = QProcessEnvironment::systemEnvironment();
  reference.insert("QT_QPA_PLATFORM", "xcb");
  reference.insert("DISPLAY", display);

  Figures lorvoFigures;
  Figures referenceFigures;
  Figures textPageFigures;
  for (int round = 0; round <= rounds; ++round) {
    const auto ours = measureStart(watch, folder + "/Lorvo", lorvo);
    const auto theirs = measureStart(watch, folder + "/lorvo_minimal_qt_window", reference);
    const auto textPage = measureStart(watch, folder + "/lorvo_text_page_window", reference);
    if (!ours || !theirs || !textPage) {
      return 1;
    }
    if (round == 0) {
      continue; // warms the caches and makes Lorvo's folders
    }
    lorvoFigures.toFirstFrameMs.push_back(ours->toFirstFrameMs);
    lorvoFigures.residentMb.push_back(ours->residentMb);
    referenceFigures.toFirstFrameMs.push_back(theirs->toFirstFrameMs);
    referenceFigures.residentMb.push_back(theirs->residentMb);
    textPageFigures.toFirstFrameMs.push_back(textPage->toFirstFrameMs);
    textPageFigures.residentMb.push_back(textPage->residentMb);
  }
  backend.kill();
  backend.waitForFinished(kStartBoundMs);

  registerFigure("LorvoStartToFirstFrame", lorvoFigures);
  registerFigure("ReferenceStartToFirstFrame", referenceFigures);
  registerFigure("TextPageStartToFirstFrame", textPageFigures);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("LorvoStartToFirstFrame", "ReferenceStartToFirstFrame",
                      "start to first frame, Lorvo / minimal Qt program", "<= 1.3x");
  reporter.printCounterRatio("LorvoStartToFirstFrame:rss_MB", "ReferenceStartToFirstFrame:rss_MB",
                             "resident memory once shown, Lorvo / minimal Qt program");
  reporter.printRatio("TextPageStartToFirstFrame", "ReferenceStartToFirstFrame",
                      "start to first frame, a page of text in plain Qt / minimal Qt program");
  reporter.printRatio("LorvoStartToFirstFrame", "TextPageStartToFirstFrame",
                      "start to first frame, Lorvo / that page of text");
  benchmark::Shutdown();
  return 0;
}
