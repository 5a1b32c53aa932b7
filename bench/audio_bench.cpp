// Audio benchmarks: encoder cost and the whole process's CPU while recording, each against the
// ffmpeg command line encoding as much audio; the encoder's process from its start to its exit
// and its resident memory, against a program with FFmpeg alone doing the same encode; the time
// from a stop request to the finished file of a 60 s recording, and the time from a start
// request to the first captured sample. The recorder benchmarks need the audio server of the
// test session:
//   tools/with_test_session.sh build/bin/lorvo_audio_bench
#include "../platform/audio/src/linux/audio_file_encoder.h"

#include "platform/audio/linux_audio_recorder.h"

#include "testing/event_loop.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

extern char **environ;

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
BENCHMARK(FfmpegCliCpuPerSecondOfAudio)
    ->Arg(10)
    ->Arg(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct ProcessRun {
  double seconds = 0;     // from the spawn to the end of the wait
  double residentMb = 0;  // the process's highest resident memory
  bool succeeded = false; // exited with status 0
};

// Runs `argv` with `input` on its standard input, `output` (created) on descriptor 3 when
// given, and standard output to /dev/null; waits for it.
ProcessRun runProcess(const std::vector<std::string> &argv, const std::string &input,
                      const std::string &output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 3, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  std::vector<char *> arguments;
  for (const std::string &argument : argv) {
    arguments.push_back(const_cast<char *>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  ProcessRun run;
  pid_t pid = -1;
  const auto begin = Clock::now();
  const int error =
      posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    return run;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  run.residentMb = double(usage.ru_maxrss) / 1024.0;
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// One second of speech-like PCM through an encoder program, from its start to its exit, with its
// resident memory: the recording's encoder's process (`lorvo_audio_encoder`, the file on
// descriptor 3 as a recording gives it) or the reference with FFmpeg alone
// (`lorvo_plain_ffmpeg_encoder`, the same AAC-LC 16 kHz mono 96 kbit/s M4A).
void encoderStartToExit(benchmark::State &state, bool ours) {
  QTemporaryDir folder;
  const std::string raw = folder.filePath("one-second.pcm").toStdString();
  {
    const auto pcm = speechLikePcm(1);
    QFile file(QString::fromStdString(raw));
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char *>(pcm.data()), qint64(pcm.size() * 2));
  }
  const std::string folderOfPrograms = QCoreApplication::applicationDirPath().toStdString();
  const std::string out = folder.filePath("out.m4a").toStdString();
  const std::vector<std::string> argv =
      ours ? std::vector<std::string>{folderOfPrograms + "/lorvo_audio_encoder",
                                      "aac-lc",
                                      "16000",
                                      "1",
                                      "96000",
                                      out}
           : std::vector<std::string>{folderOfPrograms + "/lorvo_plain_ffmpeg_encoder", out};
  double resident = 0;
  for (auto _ : state) {
    const ProcessRun run = runProcess(argv, raw, ours ? out : std::string());
    if (!run.succeeded) {
      state.SkipWithError(("cannot run " + argv[0]).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    resident += run.residentMb;
  }
  state.counters["rss_MB"] = benchmark::Counter(resident, benchmark::Counter::kAvgIterations);
}

void EncoderProcessStartToExit(benchmark::State &state) {
  encoderStartToExit(state, true);
}
void PlainFfmpegEncoderStartToExit(benchmark::State &state) {
  encoderStartToExit(state, false);
}
BENCHMARK(EncoderProcessStartToExit)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFfmpegEncoderStartToExit)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The processes this one has started and not yet waited for (every thread's children).
int childProcesses() {
  int count = 0;
  const QDir tasks("/proc/self/task");
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks.filePath(task + "/children"));
    if (list.open(QIODevice::ReadOnly)) {
      count += int(QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts).size());
    }
  }
  return count;
}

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
// waits in its event loop, as the program's does. The encoder's process is counted once it has
// been waited for (the recording waits for its end on the audio pool, after the stop).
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
    if (!testing_support::waitUntil([] { return childProcesses() == 0; }, 30s)) {
      state.SkipWithError("the encoder's process was not waited for");
      return;
    }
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
                      "recording CPU / ffmpeg command line, 60 s", "within 1.3x");
  reporter.printRatio("EncoderProcessStartToExit", "PlainFfmpegEncoderStartToExit",
                      "encoder's process start to exit / FFmpeg alone", "within 1.2x");
  reporter.printCounterRatio("EncoderProcessStartToExit:rss_MB",
                             "PlainFfmpegEncoderStartToExit:rss_MB",
                             "encoder's process resident memory / FFmpeg alone", "within 1.2x");
  benchmark::Shutdown();
  return 0;
}
