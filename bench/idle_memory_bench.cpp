// Resident memory of a signed-in, idle Lorvo with its window shown, before its first dictation
// and after one and after several, against a minimal Qt Widgets program showing a 450x600 window
// (lorvo_minimal_qt_window) on the same display. The programs run in alternation, three rounds
// by default; each figure is the median. The aim is at most 1.5 times the minimal program, before
// and after dictations. A second reference, lorvo_text_page_online_window (a menu bar and a page
// of text in plain Qt, after one HTTP request and one SQLite query), shows the least that a page
// like Lorvo's holds at rest. Run inside the test session, e.g.
//   tools/with_test_session.sh env LORVO_EXECUTABLE=build/bin/Lorvo \
//     TYPEFILL_TARGET_FIELD_HELPER=build/bin/typefill_target_field_helper \
//     TYPEFILL_CLIPBOARD_HISTORY_HELPER=build/bin/typefill_clipboard_history_helper \
//     build/bin/lorvo_idle_memory_bench
#include "dictation_desktop.h"
#include "ratio_reporter.h"

#include "testing/event_loop.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using lorvo_end_to_end::DesktopError;
using lorvo_end_to_end::DictationDesktop;

// LORVO_IDLE_MEMORY_BENCH_ROUNDS rounds (default 3). With LORVO_IDLE_MEMORY_BENCH_SMAPS set to a
// folder, each reading also leaves the process's /proc/<pid>/smaps there, for finding out which
// mappings hold the memory.
int rounds() {
  const int asked = qEnvironmentVariableIntValue("LORVO_IDLE_MEMORY_BENCH_ROUNDS");
  return asked > 0 ? asked : 3;
}
constexpr int kDictations = 5;

// A process's resident memory in MiB: all of it, its anonymous part (heap, stacks) and its
// file-backed part (mostly the libraries' pages).
struct Resident {
  double all = 0;
  double anonymous = 0;
  double files = 0;
};

void keepMappingsOf(qint64 pid, const QString &label) {
  const QString folder = qEnvironmentVariable("LORVO_IDLE_MEMORY_BENCH_SMAPS");
  if (folder.isEmpty()) {
    return;
  }
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  QFile copy(folder + "/" + label + ".smaps");
  if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)) {
    copy.write(smaps.readAll());
  }
}

Resident residentOf(qint64 pid, const QString &label) {
  keepMappingsOf(pid, label);
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    throw DesktopError("the memory of process " + std::to_string(pid) + " cannot be read");
  }
  Resident resident;
  const auto mib = [](const QByteArray &line) {
    return line.mid(line.indexOf(':') + 1).trimmed().split(' ').front().toDouble() / 1024.0;
  };
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) {
      resident.all = mib(line);
    } else if (line.startsWith("RssAnon:")) {
      resident.anonymous = mib(line);
    } else if (line.startsWith("RssFile:")) {
      resident.files = mib(line);
    }
  }
  if (resident.all <= 0) {
    throw DesktopError("process " + std::to_string(pid) + " has no resident memory figure");
  }
  return resident;
}

// Lets a program's start-up work end before its memory is read.
void settle(std::chrono::milliseconds span) {
  testing_support::waitUntil([] { return false; }, span);
}

// A reference program's memory once its window has drawn its first frame, it has printed `ready`
// and it has idled as long as Lorvo does before its reading.
Resident referenceResident(const QString &program, const QStringList &arguments,
                           const QByteArray &ready, const QString &label) {
  QProcess window;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", qEnvironmentVariable("LORVO_TEST_X11_DISPLAY"));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  window.setProcessEnvironment(environment);
  window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  window.start(QCoreApplication::applicationDirPath() + "/" + program, arguments);
  if (!window.waitForStarted(10000)) {
    throw DesktopError(program.toStdString() +
                       " did not start: " + window.errorString().toStdString());
  }
  QByteArray output;
  if (!testing_support::waitUntil(
          [&] {
            output += window.readAllStandardOutput();
            return output.contains(ready) || window.state() == QProcess::NotRunning;
          },
          30s) ||
      !output.contains(ready)) {
    throw DesktopError(program.toStdString() + " did not print \"" + ready.toStdString() + "\"");
  }
  settle(3s);
  const Resident resident = residentOf(window.processId(), label);
  window.kill();
  window.waitForFinished(10000);
  return resident;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void IdleMemory(benchmark::State &state) {
  try {
    DictationDesktop desktop;
    const QString speech = desktop.writeSpeech("speech.wav", "Ein kurzer Satz.");
    const QTemporaryDir scratch;
    for (auto _ : state) {
      std::vector<double> minimal, textPage, before, afterOne, afterAll, anonBefore, anonAfter,
          filesBefore, filesAfter;
      for (int round = 0; round < rounds(); ++round) {
        minimal.push_back(referenceResident("lorvo_minimal_qt_window", {}, "painted",
                                            QStringLiteral("minimal-%1").arg(round))
                              .all);
        textPage.push_back(referenceResident("lorvo_text_page_online_window",
                                             {QString::fromStdString(desktop.backendUrl()),
                                              scratch.filePath(QStringLiteral("text_page.db"))},
                                             "online", QStringLiteral("text-page-%1").arg(round))
                               .all);
        desktop.startLorvo();
        // The start-up's own work ends first, as for the minimal program.
        settle(3s);
        const Resident signedIn =
            residentOf(desktop.lorvoProcessId(), QStringLiteral("signed-in-%1").arg(round));
        before.push_back(signedIn.all);
        anonBefore.push_back(signedIn.anonymous);
        filesBefore.push_back(signedIn.files);
        for (int i = 0; i < kDictations; ++i) {
          desktop.target().clear();
          const auto dictation = desktop.dictate(speech, 1500ms);
          if (dictation.field.text != lorvo_end_to_end::kTranscript) {
            state.SkipWithError("the transcript did not arrive in the field");
            return;
          }
          if (i == 0 || i == kDictations - 1) {
            // The dictation's toast and animations end first.
            settle(5s);
            const Resident after = residentOf(desktop.lorvoProcessId(),
                                              QStringLiteral("after-%1-%2").arg(i + 1).arg(round));
            (i == 0 ? afterOne : afterAll).push_back(after.all);
            if (i == kDictations - 1) {
              anonAfter.push_back(after.anonymous);
              filesAfter.push_back(after.files);
            }
          }
        }
        desktop.stopLorvo();
      }
      state.counters["minimal_rss_mib"] = median(minimal);
      state.counters["text_page_rss_mib"] = median(textPage);
      state.counters["signed_in_rss_mib"] = median(before);
      state.counters["after_1_rss_mib"] = median(afterOne);
      state.counters["after_5_rss_mib"] = median(afterAll);
      state.counters["signed_in_anon_mib"] = median(anonBefore);
      state.counters["after_5_anon_mib"] = median(anonAfter);
      state.counters["signed_in_file_mib"] = median(filesBefore);
      state.counters["after_5_file_mib"] = median(filesAfter);
    }
  } catch (const DesktopError &error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(IdleMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  if (!DictationDesktop::available()) {
    std::fprintf(stderr, "no X server or audio server: run inside tools/with_test_session.sh\n");
    return 2;
  }
  // The benchmark itself shows no window; Lorvo, the minimal program and the field are the
  // programs on the display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printCounterRatio("IdleMemory:signed_in_rss_mib", "IdleMemory:minimal_rss_mib",
                             "idle memory signed in, against the minimal Qt program", "<= 1.5x");
  reporter.printCounterRatio("IdleMemory:after_1_rss_mib", "IdleMemory:minimal_rss_mib",
                             "idle memory after one dictation", "<= 1.5x");
  reporter.printCounterRatio("IdleMemory:after_5_rss_mib", "IdleMemory:minimal_rss_mib",
                             "idle memory after five dictations", "<= 1.5x");
  reporter.printCounterRatio("IdleMemory:text_page_rss_mib", "IdleMemory:minimal_rss_mib",
                             "idle memory of a page of text in plain Qt after one HTTP request "
                             "and one SQLite query (nothing of Lorvo's)");
  reporter.printCounterRatio("IdleMemory:signed_in_rss_mib", "IdleMemory:text_page_rss_mib",
                             "idle memory signed in, against that page of text");
  return 0;
}
