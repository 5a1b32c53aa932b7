#include "platform/audio/linux_audio_player.h"
#include "platform/audio/linux_audio_recorder.h"

#include "../src/encoder_process/encoder_process.h"
#include "../src/linux/media_probe.h"

#include "audio_test_support.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

std::string startError(AudioRecorder &recorder, const std::string &path, RecordConfig config) {
  try {
    runTask(recorder.start(path, std::move(config)));
  } catch (const AudioError &error) {
    return error.what();
  }
  return "no error";
}

QByteArray readAll(const std::string &path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll();
}

// Threads of this process that run the main loop of an audio server connection (libpulse
// names them so).
int serverConnectionThreads() {
  int count = 0;
  const QDir tasks("/proc/self/task");
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "threaded-ml") {
      ++count;
    }
  }
  return count;
}

bool openIn(const QString &process, const std::string &path) {
  const QDir descriptors("/proc/" + process + "/fd");
  for (const QString &fd :
       descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    const ssize_t length =
        ::readlink(descriptors.filePath(fd).toLocal8Bit().constData(), target, sizeof target);
    if (length > 0 && std::string(target, std::size_t(length)) == path) {
      return true;
    }
  }
  return false;
}

// The processes this one has started and not yet waited for (every thread's children).
QStringList childProcesses() {
  QStringList children;
  const QDir tasks("/proc/self/task");
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks.filePath(task + "/children"));
    if (list.open(QIODevice::ReadOnly)) {
      children += QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts);
    }
  }
  return children;
}

// The encoder's process that holds `path` open, if any.
std::optional<QString> encoderHolding(const std::string &path) {
  for (const QString &child : childProcesses()) {
    QFile comm("/proc/" + child + "/comm");
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "lorvo_audio_enc" &&
        openIn(child, path)) {
      return child;
    }
  }
  return std::nullopt;
}

class LinuxRecorderTest : public ::testing::Test {
protected:
  std::string path(const char *name = "take.m4a") const {
    return folder.filePath(name).toStdString();
  }
  // Records from `config` until levels flow, lets `takeAway` remove the input, and checks that
  // the recording ended by itself at once, with a playable file of what was captured that the
  // stop then gives.
  void expectEndsByItself(AudioRecorderPlatform &on, const RecordConfig &config,
                          const std::function<void()> &takeAway) {
    auto recorder = on.createRecorder();
    std::vector<RecordingInterruption> interruptions;
    runtime::Lifetime listening;
    recorder->interruptions().listen(
        listening, [&](const RecordingInterruption &i) { interruptions.push_back(i); });
    auto levels = recorder->onAmplitudeChanged(75ms);
    int readings = 0;
    runtime::Lifetime subscription;
    levels->listen(subscription, [&](const Amplitude &) { ++readings; });
    runTask(recorder->start(path(), config));
    EXPECT_TRUE(waitUntil([&] { return readings >= 6; }, 30s));
    takeAway();
    ASSERT_TRUE(waitUntil([&] { return !interruptions.empty(); }, 30s));
    EXPECT_EQ(interruptions, (std::vector<RecordingInterruption>{
                                 {RecordingInterruption::Reason::inputLost,
                                  "The input device went away during the recording"}}));
    const auto info = audio_detail::probeMedia(readAll(path()));
    ASSERT_TRUE(info.duration) << "finished when it happened";
    EXPECT_GE(*info.duration, 400ms);
    EXPECT_GT(audio_test::peakDbfs(audio_test::decodeToPcm(path())), -20.0) << "the sine is there";
    EXPECT_TRUE(recorder->isRecording()) << "until the stop";
    EXPECT_EQ(runTask(recorder->stop()), path()) << "the stop gives the file, it does not fail";
    EXPECT_EQ(audio_detail::probeMedia(readAll(path())).duration, info.duration);
  }

  QTemporaryDir folder;
  std::shared_ptr<AudioRecorderPlatform> platform = makeLinuxAudioRecorderPlatform();
};

TEST_F(LinuxRecorderTest, RecordsSpeechIntoAnAacLcFileOfTheRecordedLength) {
  REQUIRE_AUDIO_SERVER();
  const std::string speech = path("speech.wav");
  audio_test::runTool(
      "espeak-ng", {"-v", "de", "-w", speech, "Guten Morgen. Dies ist eine Probe der Aufnahme."});
  auto recorder = platform->createRecorder();
  auto levels = recorder->onAmplitudeChanged(75ms);
  std::vector<Amplitude> readings;
  runtime::Lifetime listening;
  levels->listen(listening, [&](const Amplitude &a) { readings.push_back(a); });

  const auto calledStart = std::chrono::steady_clock::now();
  runTask(recorder->start(path(), RecordConfig{}));
  QProcess player;
  player.start("paplay", {QString::fromStdString(speech)});
  ASSERT_TRUE(player.waitForStarted());
  // Until the speech has played through the server's chain and a little more was recorded.
  EXPECT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }, 30s));
  const std::size_t afterSpeech = readings.size() + 8;
  EXPECT_TRUE(waitUntil([&] { return readings.size() >= afterSpeech; }, 30s));
  const std::size_t heard = readings.size();
  const auto written = runTask(recorder->stop());
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_EQ(written, path());

  const auto info = audio_detail::probeMedia(readAll(path()));
  EXPECT_EQ(info.codec, "aac");
  EXPECT_EQ(info.profile, "LC");
  EXPECT_EQ(info.sampleRate, 16000);
  EXPECT_EQ(info.channels, 1);
  ASSERT_TRUE(info.duration);
  const auto elapsed = std::chrono::duration_cast<MediaDuration>(stopped - calledStart);
  RecordProperty("file_us", std::to_string(info.duration->count()));
  RecordProperty("elapsed_us", std::to_string(elapsed.count()));
  // The file holds what was recorded. Each reading stands for 75 ms of captured samples, so a
  // wrong rate or lost fragments make the file shorter than the readings heard (the first may
  // come at the start; the encoder rounds to its frames); the audio server cannot have delivered
  // more than the time from the start call to the end of the stop. Neither bound depends on how
  // late a loaded machine hands the fragments over.
  EXPECT_GE(*info.duration, 75ms * static_cast<int>(heard - 1) - 100ms)
      << "file " << info.duration->count() << " us, " << heard << " readings";
  EXPECT_LE(*info.duration, elapsed + 100ms)
      << "file " << info.duration->count() << " us, elapsed " << elapsed.count() << " us";
  const auto samples = audio_test::decodeToPcm(path());
  EXPECT_GT(audio_test::peakDbfs(samples), -30.0) << "the speech was recorded";
  ASSERT_FALSE(readings.empty());
  EXPECT_GT(readings.back().max, -40.0) << "the levels heard it too";
}

TEST_F(LinuxRecorderTest, ListsSourcesWithoutMonitorsAndRecordsAChosenOne) {
  REQUIRE_AUDIO_SERVER();
  const auto devices = runTask(platform->listInputDevices());
  const auto named = [&](const std::string &id) {
    return std::ranges::find_if(devices, [&](const auto &d) { return d.id == id; });
  };
  ASSERT_NE(named("lorvo_test_mic"), devices.end());
  EXPECT_EQ(named("lorvo_test_mic")->label, "Lorvo-Testmikrofon");
  EXPECT_NE(named("lorvo_test_sine"), devices.end());
  EXPECT_EQ(named("lorvo_test_sink.monitor"), devices.end());

  auto recorder = platform->createRecorder();
  auto levels = recorder->onAmplitudeChanged(75ms);
  std::vector<Amplitude> readings;
  runtime::Lifetime listening;
  levels->listen(listening, [&](const Amplitude &a) { readings.push_back(a); });
  RecordConfig config;
  config.device = *named("lorvo_test_sine");
  runTask(recorder->start(path(), config));
  EXPECT_TRUE(waitUntil([&] { return readings.size() >= 4; }, 30s));
  runTask(recorder->stop());
  // The sine source plays at a fixed level well above silence.
  EXPECT_GT(readings.back().current, -30.0);
  EXPECT_GT(audio_test::peakDbfs(audio_test::decodeToPcm(path())), -20.0);
}

TEST_F(LinuxRecorderTest, TheRecordingFileIsForTheUserAloneWhetherNewOrLeftByAnEarlierTake) {
  REQUIRE_AUDIO_SERVER();
  const std::string earlier = path("earlier.m4a");
  QFile left(QString::fromStdString(earlier));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.close();
  ASSERT_EQ(::chmod(earlier.c_str(), 0644), 0);
  auto recorder = platform->createRecorder();
  for (const std::string &file : {path("new.m4a"), earlier}) {
    runTask(recorder->start(file, RecordConfig{}));
    EXPECT_EQ(runTask(recorder->stop()), file);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
    EXPECT_EQ(status.st_mode & 07777, 0600u) << file;
  }
}

// An idle program holds nothing of its last recording: the file is closed, the encoder's process
// has ended and the connection to the audio server with its thread is gone, however the
// recording ended.
TEST_F(LinuxRecorderTest, AnEndedRecordingHoldsNeitherItsFileNorItsServerConnection) {
  REQUIRE_AUDIO_SERVER();
  const struct {
    const char *name;
    std::function<void(std::shared_ptr<AudioRecorder> &)> end;
  } endings[] = {
      {"stopped", [](auto &recorder) { runTask(recorder->stop()); }},
      {"released", [](auto &recorder) { runTask(recorder->dispose()); }},
      {"dropped while recording", [](auto &recorder) { recorder.reset(); }},
  };
  for (const auto &ending : endings) {
    SCOPED_TRACE(ending.name);
    const std::string file = path((std::string(ending.name) + ".m4a").c_str());
    const int before = serverConnectionThreads();
    auto recorder = platform->createRecorder();
    // A descriptor of this process that was opened without close-on-exec.
    const std::string marker = path("not-for-the-encoder");
    const int inherited = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
    runTask(recorder->start(file, RecordConfig{}));
    EXPECT_EQ(serverConnectionThreads(), before + 1) << "the recording's connection is seen";
    const std::optional<QString> encoder = encoderHolding(file);
    EXPECT_TRUE(encoder) << "the encoder's process writes the file";
    EXPECT_FALSE(openIn("self", file)) << "and this process has given its copy up";
    EXPECT_FALSE(encoder && openIn(*encoder, marker)) << "nothing else of this process reaches it";
    ::close(inherited);
    ending.end(recorder);
    // A dropped recorder finishes its file on a worker thread.
    EXPECT_TRUE(waitUntil([&] { return serverConnectionThreads() == before; }, 30s));
    EXPECT_TRUE(waitUntil([&] { return childProcesses().isEmpty(); }, 30s))
        << "the encoder's process has ended and was waited for";
    EXPECT_TRUE(audio_detail::probeMedia(readAll(file)).duration) << "the file was finished";
  }
}

TEST_F(LinuxRecorderTest, StartFailuresAreClearAndLeaveTheRecorderUsable) {
  REQUIRE_AUDIO_SERVER();
  auto recorder = platform->createRecorder();
  RecordConfig unknown;
  unknown.device = AudioInputDevice{"lorvo_no_such_source", "Abgestecktes Mikrofon"};
  EXPECT_EQ(startError(*recorder, path(), unknown),
            "The input device \"Abgestecktes Mikrofon\" is not available");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path()))) << "a failed start leaves no file";
  const std::string inMissingFolder = path("missing/take.m4a");
  EXPECT_EQ(startError(*recorder, inMissingFolder, RecordConfig{}),
            "Cannot write the recording file " + inMissingFolder + ": No such file or directory");
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(runTask(recorder->stop()), std::nullopt);

  auto unreachable = makeLinuxAudioRecorderPlatform("unix:" + path("no-server"));
  auto lonely = unreachable->createRecorder();
  const auto message = startError(*lonely, path("b.m4a"), RecordConfig{});
  EXPECT_EQ(message.rfind("Cannot connect to the audio server: ", 0), 0u) << message;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("b.m4a"))));
  EXPECT_THROW(runTask(unreachable->listInputDevices()), AudioError);

  // Still usable after the failures.
  runTask(recorder->start(path("c.m4a"), RecordConfig{}));
  EXPECT_EQ(startError(*recorder, path("d.m4a"), RecordConfig{}),
            "The recorder is already recording");
  EXPECT_EQ(runTask(recorder->stop()), path("c.m4a"));
}

TEST_F(LinuxRecorderTest, ADeviceThatGoesAwayEndsTheRecordingWithWhatWasCaptured) {
  REQUIRE_AUDIO_SERVER();
  const std::string source =
      "lorvo_unplugged_" + std::to_string(QCoreApplication::applicationPid());
  const std::string module = audio_test::runTool(
      "pactl", {"load-module", "module-sine-source", "source_name=" + source, "rate=16000"});
  ASSERT_FALSE(module.empty());
  std::vector<std::vector<AudioInputDevice>> changes;
  runtime::Lifetime watching;
  platform->inputDeviceChanges().listen(
      watching, [&](const std::vector<AudioInputDevice> &list) { changes.push_back(list); });
  RecordConfig config;
  config.device = AudioInputDevice{source, "Sinus"};
  expectEndsByItself(*platform, config, [&] {
    audio_test::runTool("pactl", {"unload-module", module});
    const auto without = [&] {
      return !changes.empty() &&
             std::ranges::none_of(changes.back(), [&](const auto &d) { return d.id == source; });
    };
    EXPECT_TRUE(waitUntil(without, 30s)) << "the device list follows the removal";
  });
}

// The duration of a media file as the ffprobe command line reads it, in seconds; -1 when it
// reads none.
double ffprobeSeconds(const std::string &file) {
  const std::string out = audio_test::runTool(
      "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
  try {
    return std::stod(out);
  } catch (const std::exception &) {
    return -1;
  }
}

// Whatever happens to the encoder's process during a recording (killed or crashed, stopped so
// that it hangs, missing; at the start, in the middle or at the finish), the recording ends as a
// normal one: no interruption, a stop within the encoder's deadline that gives an AAC-LC file
// holding all the captured audio, and the samples kept meanwhile (for the user alone) are gone.
// The next recording starts an encoder of its own.
TEST_F(LinuxRecorderTest, NothingThatHappensToTheEncoderLosesTheRecording) {
  REQUIRE_AUDIO_SERVER();
  enum class Moment { start, middle, finish };
  const struct {
    const char *name;
    int signal; // 0: none
    Moment moment;
    const char *encoder; // a script in place of the encoder, or null for the real one
  } cases[] = {
      {"nothing happens", 0, Moment::middle, nullptr},
      {"killed at the start", SIGKILL, Moment::start, nullptr},
      {"killed in the middle", SIGKILL, Moment::middle, nullptr},
      {"killed at the finish", SIGKILL, Moment::finish, nullptr},
      {"stopped at the start", SIGSTOP, Moment::start, nullptr},
      {"stopped in the middle", SIGSTOP, Moment::middle, nullptr},
      {"stopped at the finish", SIGSTOP, Moment::finish, nullptr},
      {"crashes at once", 0, Moment::start, "kill -SEGV $$"},
      {"takes nothing and never ends", 0, Moment::start, "exec 0<&-; exec sleep 3600"},
      {"missing", 0, Moment::start, ""},
  };
  RecordConfig config;
  config.device = AudioInputDevice{"lorvo_test_sine", "Sinus"};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path((std::string(c.name) + ".m4a").c_str());
    std::string executable = audio_detail::EncoderProcess::executablePath();
    if (c.encoder != nullptr) {
      executable = path((std::string(c.name) + ".sh").c_str());
      if (*c.encoder != '\0') {
        QFile script(QString::fromStdString(executable));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\n") + c.encoder + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
      }
    }
    auto recorders = makeLinuxAudioRecorderPlatform(std::nullopt, executable);
    auto recorder = recorders->createRecorder();
    std::vector<RecordingInterruption> interruptions;
    runtime::Lifetime listening;
    recorder->interruptions().listen(
        listening, [&](const RecordingInterruption &i) { interruptions.push_back(i); });
    auto levels = recorder->onAmplitudeChanged(75ms);
    std::size_t readings = 0;
    runtime::Lifetime counting;
    levels->listen(counting, [&](const Amplitude &) { ++readings; });

    runTask(recorder->start(file, config));
    std::optional<QString> encoder;
    if (c.encoder == nullptr) {
      ASSERT_TRUE(waitUntil([&] { return (encoder = encoderHolding(file)).has_value(); }, 30s));
    }
    const auto signal = [&](Moment now) {
      if (encoder && c.signal != 0 && c.moment == now) {
        ASSERT_EQ(::kill(pid_t(encoder->toInt()), c.signal), 0);
      }
    };
    signal(Moment::start);
    ASSERT_TRUE(waitUntil([&] { return readings >= 8; }, 30s));
    struct stat kept {};
    ASSERT_EQ(::stat((file + ".spool").c_str(), &kept), 0) << "the samples are kept meanwhile";
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    signal(Moment::middle);
    ASSERT_TRUE(waitUntil([&] { return readings >= 16; }, 30s));

    if (c.signal == SIGSTOP) {
      signal(Moment::finish); // the finish meets an encoder that hangs
    }
    const auto calledStop = std::chrono::steady_clock::now();
    auto stopping = recorder->stop();
    if (c.signal == SIGKILL) {
      signal(Moment::finish); // while the stop finishes the file
    }
    const auto written = runTask(std::move(stopping));
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(written, file);
    EXPECT_LT(stopped - calledStop, 4s + 5s) << "the encoder's deadline and the encoding again";
    EXPECT_TRUE(interruptions.empty()) << interruptions.front().message;

    const auto info = audio_detail::probeMedia(readAll(file));
    EXPECT_EQ(info.codec, "aac");
    EXPECT_EQ(info.profile, "LC");
    EXPECT_EQ(info.sampleRate, 16000);
    EXPECT_EQ(info.channels, 1);
    // Each reading stands for 75 ms of captured samples; none is lost.
    const double captured = 0.075 * double(readings);
    EXPECT_NEAR(ffprobeSeconds(file), captured, 0.2) << readings << " readings";
    EXPECT_GT(audio_test::peakDbfs(audio_test::decodeToPcm(file)), -20.0) << "the sine is there";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".spool")));
    EXPECT_TRUE(waitUntil([&] { return childProcesses().isEmpty(); }, 30s))
        << "every encoder's process has ended and was waited for";
  }

  // The next recording has an encoder of its own.
  const std::string next = path("next.m4a");
  auto recorder = platform->createRecorder();
  runTask(recorder->start(next, config));
  EXPECT_TRUE(waitUntil([&] { return encoderHolding(next).has_value(); }, 30s));
  EXPECT_EQ(runTask(recorder->stop()), next);
  EXPECT_TRUE(audio_detail::probeMedia(readAll(next)).duration);
}

TEST_F(LinuxRecorderTest, AnAudioServerThatGoesAwayEndsTheRecordingWithWhatWasCaptured) {
  REQUIRE_AUDIO_SERVER();
  audio_test::PrivateAudioServer server;
  ASSERT_TRUE(server.running()) << server.error();
  auto ownPlatform = makeLinuxAudioRecorderPlatform(server.address());
  expectEndsByItself(*ownPlatform, RecordConfig{}, [&] { server.kill(); });
}

TEST_F(LinuxRecorderTest, AFullDiskEndsTheRecordingAndWhatWasWrittenPlays) {
  REQUIRE_AUDIO_SERVER();
  constexpr std::size_t kDisk = 64 * 1024;
  audio_test::SmallFileSystem disk(kDisk);
  if (!disk.mounted()) {
    if (testing_support::underCi()) {
      FAIL() << "CI=true but no small file system: " << disk.error();
    }
    GTEST_SKIP() << disk.error();
  }
  const std::string file = disk.path("take.m4a");
  auto recorder = platform->createRecorder();
  std::vector<RecordingInterruption> interruptions;
  runtime::Lifetime listening;
  recorder->interruptions().listen(
      listening, [&](const RecordingInterruption &i) { interruptions.push_back(i); });
  RecordConfig config;
  config.device = AudioInputDevice{"lorvo_test_sine", "Sinus"};
  runTask(recorder->start(file, config));
  // 96 kbit/s fill the disk within a few seconds.
  ASSERT_TRUE(waitUntil([&] { return !interruptions.empty(); }, 60s));
  EXPECT_EQ(interruptions[0].reason, RecordingInterruption::Reason::writeFailed);
  EXPECT_EQ(interruptions[0].message, "Writing the recording failed: No space left on device");
  // Told when it happened, with the file already finished.
  const auto info = audio_detail::probeMedia(readAll(file));
  ASSERT_TRUE(info.duration) << "what was written plays";
  EXPECT_GE(*info.duration, 1s);
  EXPECT_GT(audio_test::peakDbfs(audio_test::decodeToPcm(file)), -20.0);
  EXPECT_EQ(runTask(recorder->stop()), file);
  EXPECT_EQ(audio_detail::probeMedia(readAll(file)).duration, info.duration);

  // A disk without room for another file's header and index fails the next start.
  ASSERT_TRUE(disk.fillUp());
  const std::string next = disk.path("next.m4a");
  EXPECT_EQ(startError(*recorder, next, config),
            "Cannot write the recording file " + next + ": No space left on device");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(next))) << "a failed start leaves no file";
}

} // namespace
} // namespace platform
