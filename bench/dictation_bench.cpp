// One signed-in Lorvo on the test session's real desktop, dictating into another program's field:
// the time from the release of the hotkey until Lorvo takes the clipboard for the transcript
// (the paste call), without the development backend's share in answering the upload. Both ends
// are stamped by the X server. The program waits 50 ms after the release for the last audio;
// the aim is under 30 ms beyond that. Also the time from the upload's head reaching the backend
// until its whole body has: the aim is under 5 ms for every upload, the first of the run and the
// ones on a kept-alive connection alike. And how often the idle program's main thread wakes
// per second, before the first dictation and after the last: the aim is 0. And what the main
// thread spends per second while a recording runs (wake-ups and CPU time), where only what
// changes is drawn: the level views at most at the level's rate, the time once a second. Run
// inside the test
// session, e.g.
//   tools/with_test_session.sh env LORVO_EXECUTABLE=build/bin/Lorvo \
//     TYPEFILL_TARGET_FIELD_HELPER=build/bin/typefill_target_field_helper \
//     TYPEFILL_CLIPBOARD_HISTORY_HELPER=build/bin/typefill_clipboard_history_helper \
//     build/bin/lorvo_dictation_bench
#include "dictation_desktop.h"

#include <QApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using lorvo_end_to_end::DictationDesktop;

constexpr double kStopPauseMs = 50;

// Median of 10 dictations of a short sentence, held for 1.5 s each.
void KeyReleaseToPasteCall(benchmark::State &state) {
  try {
    DictationDesktop desktop;
    const QString speech = desktop.writeSpeech("speech.wav", "Ein kurzer Satz.");
    desktop.startLorvo();
    // The start-up's own work ends first.
    desktop.mainThreadWakeUpsPerSecond(3s);
    const double idleBefore = desktop.mainThreadWakeUpsPerSecond(10s);
    for (auto _ : state) {
      std::vector<double> clientMs;
      std::vector<double> bodyLagMs;
      for (int i = 0; i < 10; ++i) {
        desktop.target().clear();
        const auto dictation = desktop.dictate(speech, 1500ms);
        if (dictation.field.text != lorvo_end_to_end::kTranscript) {
          state.SkipWithError("the transcript did not arrive in the field");
          return;
        }
        clientMs.push_back(double(dictation.releaseToPaste.count()) -
                           double(dictation.serverAnswer.count()) / 1000.0);
        bodyLagMs.push_back(std::chrono::duration<double, std::milli>(dictation.upload.received -
                                                                      dictation.upload.headReceived)
                                .count());
      }
      std::sort(clientMs.begin(), clientMs.end());
      const double median = clientMs[clientMs.size() / 2];
      state.SetIterationTime(median / 1000.0);
      state.counters["median_ms"] = median;
      state.counters["beyond_wait_ms"] = median - kStopPauseMs;
      state.counters["min_ms"] = clientMs.front();
      state.counters["max_ms"] = clientMs.back();
      state.counters["first_upload_body_lag_ms"] = bodyLagMs.front();
      std::sort(bodyLagMs.begin(), bodyLagMs.end());
      state.counters["upload_body_lag_median_ms"] = bodyLagMs[bodyLagMs.size() / 2];
      state.counters["upload_body_lag_max_ms"] = bodyLagMs.back();
      // The last dictation's toast and animations end first.
      desktop.mainThreadWakeUpsPerSecond(5s);
      state.counters["idle_wakeups_per_s_before"] = idleBefore;
      state.counters["idle_wakeups_per_s_after"] = desktop.mainThreadWakeUpsPerSecond(10s);
    }
    desktop.stopLorvo();
  } catch (const lorvo_end_to_end::DesktopError &error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(KeyReleaseToPasteCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten seconds of a recording while speech plays, after its first second.
void MainThreadPerSecondOfRecording(benchmark::State &state) {
  try {
    DictationDesktop desktop;
    const QString speech = desktop.writeSpeech(
        "long_speech.wav", "Dies ist ein langer Satz, der gesprochen wird, waehrend das Programm "
                           "aufnimmt, damit sich der Pegel die ganze Zeit aendert und die "
                           "Anzeige etwas zu zeichnen hat. Und noch ein zweiter Satz danach.");
    desktop.startLorvo();
    desktop.mainThreadWakeUpsPerSecond(3s);
    for (auto _ : state) {
      lorvo_end_to_end::MainThreadUse recording;
      desktop.holdHotkeyWhile([&] {
        QProcess player;
        player.start("paplay", {"--device=lorvo_test_sink", speech});
        desktop.mainThreadUse(1s);
        recording = desktop.mainThreadUse(10s);
        player.kill();
        player.waitForFinished(10000);
      });
      state.SetIterationTime(recording.cpuMsPerSecond / 1000.0);
      state.counters["wakeups_per_s"] = recording.wakeUpsPerSecond;
      state.counters["cpu_ms_per_s"] = recording.cpuMsPerSecond;
    }
    desktop.stopLorvo();
  } catch (const lorvo_end_to_end::DesktopError &error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(MainThreadPerSecondOfRecording)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  if (!DictationDesktop::available()) {
    std::fprintf(stderr, "no X server or audio server: run inside tools/with_test_session.sh\n");
    return 2;
  }
  // The benchmark itself shows no window; Lorvo and the field are the programs on the display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
