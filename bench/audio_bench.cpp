// Audio benchmarks: encoder cost and the whole process's CPU while recording, each against the
// ffmpeg command line encoding as much audio; the time from a stop request to the finished file
// of a 60 s recording, and the time from a start request to the first captured sample. The
// recorder benchmarks need the audio server of the test session:
//   tools/with_test_session.sh build/bin/lorvo_audio_bench
#include "../platform/audio/src/linux/audio_file_encoder.h"

#include "platform/audio/linux_audio_recorder.h"

#include "testing/event_loop.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

namespace {

using namespace std::chrono_literals;
using platform::audio_detail::AudioFileEncoder;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 16000;

// Ten seconds of something like speech: a few harmonics with a moving envelope and some noise.
std::vector<std::int16_t> speechLikePcm(int seconds) {
  std::vector<std::int16_t> samples(std::size_t(seconds * kRate));
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 300);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / kRate;
    const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 3 * t);
    double value = 0;
    for (int h = 1; h <= 5; ++h) {
      value += 4000.0 / h * std::sin(2 * std::numbers::pi * 140 * h * t);
    }
    samples[i] = std::int16_t(std::clamp(envelope * value + noise(random), -32768.0, 32767.0));
  }
  return samples;
}

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of our encoder, reported per second of audio.
void EncoderCpuPerSecondOfAudio(benchmark::State &state) {
  QTemporaryDir folder;
  const auto pcm = speechLikePcm(10);
  const std::string path = folder.filePath("bench.m4a").toStdString();
  for (auto _ : state) {
    const double before = cpuSeconds(RUSAGE_SELF);
    AudioFileEncoder encoder(path, platform::AudioEncoder::aacLc, kRate, 1, 128000);
    for (std::size_t at = 0; at < pcm.size(); at += 320) { // 20 ms fragments, as captured
      encoder.write(std::span(pcm).subspan(at, std::min<std::size_t>(320, pcm.size() - at)));
    }
    encoder.finish();
    state.SetIterationTime((cpuSeconds(RUSAGE_SELF) - before) / 10.0);
  }
  state.SetLabel("CPU s per s of audio");
}
BENCHMARK(EncoderCpuPerSecondOfAudio)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same kind of PCM, as many seconds as the benchmark's argument, through the ffmpeg command
// line to AAC-LC 16 kHz mono at the same bit rate: the whole process's CPU.
void FfmpegCliCpuPerSecondOfAudio(benchmark::State &state) {
  QTemporaryDir folder;
  const int seconds = int(state.range(0));
  const auto pcm = speechLikePcm(seconds);
  const QString raw = folder.filePath("bench.pcm");
  {
    QFile file(raw);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char *>(pcm.data()), qint64(pcm.size() * 2));
  }
  const int bitRate = AudioFileEncoder::maxAacBitRate(kRate, 1);
  for (auto _ : state) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "16000",
                            "-ac", "1", "-i", raw, "-c:a", "aac", "-profile:a", "aac_low", "-b:a",
                            QString::number(bitRate), folder.filePath("cli.m4a")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
      state.SkipWithError("ffmpeg failed (tools/install_deps.sh installs it)");
      return;
    }
    state.SetIterationTime((cpuSeconds(RUSAGE_CHILDREN) - before) / seconds);
  }
  state.SetLabel("CPU s per s of audio (whole process)");
}
BENCHMARK(FfmpegCliCpuPerSecondOfAudio)->Arg(10)->Arg(60)->UseManualTime()->Unit(
    benchmark::kMillisecond);

bool haveAudioServer(benchmark::State &state) {
  const char *server = std::getenv("PULSE_SERVER");
  if (!server || !*server) {
    state.SkipWithError("no audio server: run inside tools/with_test_session.sh");
    return false;
  }
  return true;
}

platform::RecordConfig sineSource() {
  platform::RecordConfig config;
  config.device = platform::AudioInputDevice{"lorvo_test_sine", "Sinus"};
  return config;
}

// From the start request to the first captured sample (start completes on the first samples),
// on module-sine-source.
void RecorderStartToFirstSample(benchmark::State &state) {
  if (!haveAudioServer(state)) {
    return;
  }
  QTemporaryDir folder;
  auto recorders = platform::makeLinuxAudioRecorderPlatform();
  for (auto _ : state) {
    auto recorder = recorders->createRecorder();
    const auto begin = Clock::now();
    testing_support::runTask(recorder->start(folder.filePath("s.m4a").toStdString(), sineSource()));
    const auto started = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(started - begin).count());
    testing_support::runTask(recorder->stop());
  }
}
BENCHMARK(RecorderStartToFirstSample)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// From the stop request to the finished file, after 60 s of recording.
void RecorderStopToFinishedFileAfter60s(benchmark::State &state) {
  if (!haveAudioServer(state)) {
    return;
  }
  QTemporaryDir folder;
  auto recorders = platform::makeLinuxAudioRecorderPlatform();
  for (auto _ : state) {
    auto recorder = recorders->createRecorder();
    testing_support::runTask(recorder->start(folder.filePath("l.m4a").toStdString(), sineSource()));
    const auto until = Clock::now() + 60s;
    testing_support::waitUntil([&] { return Clock::now() >= until; }, 70s);
    const auto begin = Clock::now();
    testing_support::runTask(recorder->stop());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
  }
}
BENCHMARK(RecorderStopToFinishedFileAfter60s)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The CPU of the process and its encoder's process while recording, per second of audio:
// capture, level readings, the thread that hands the samples over, the encoder and the event
// loop, over as many seconds of module-sine-source as the benchmark's argument. The main thread
// waits in its event loop, as the program's does. The encoder's process is counted from the stop
// on, once it has been waited for.
void RecorderCpuPerSecondOfAudio(benchmark::State &state) {
  if (!haveAudioServer(state)) {
    return;
  }
  QTemporaryDir folder;
  auto recorders = platform::makeLinuxAudioRecorderPlatform();
  const int seconds = int(state.range(0));
  for (auto _ : state) {
    auto recorder = recorders->createRecorder();
    testing_support::runTask(recorder->start(folder.filePath("c.m4a").toStdString(), sineSource()));
    auto levels = recorder->onAmplitudeChanged(100ms);
    const double before = cpuSeconds(RUSAGE_SELF);
    const double encoderBefore = cpuSeconds(RUSAGE_CHILDREN);
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
    loop.exec();
    testing_support::runTask(recorder->stop());
    const double used =
        cpuSeconds(RUSAGE_SELF) - before + cpuSeconds(RUSAGE_CHILDREN) - encoderBefore;
    state.SetIterationTime(used / seconds);
  }
  state.SetLabel("CPU s per s of audio (whole process)");
}
BENCHMARK(RecorderCpuPerSecondOfAudio)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("EncoderCpuPerSecondOfAudio", "FfmpegCliCpuPerSecondOfAudio/10",
                      "encoder CPU / ffmpeg command line, 10 s");
  reporter.printRatio("RecorderCpuPerSecondOfAudio/60", "FfmpegCliCpuPerSecondOfAudio/60",
                      "recording CPU / ffmpeg command line, 60 s", "within 2x");
  benchmark::Shutdown();
  return 0;
}
