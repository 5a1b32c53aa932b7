/*
 * Exercises the simulated recorder platform under a manual clock. Each test scripts the shared
 * platform object: its input signal, device list, held or failing starts and stops. It runs the
 * recorder's start and stop coroutines to the end with runTask and advances the clock so capture
 * and level timers fire. It then checks the WAV file written, the level and interruption streams,
 * and the platform's record of starts and stops. drainEvents lets queued event-loop work run where
 * a result arrives on a later turn rather than inside the call.
 */
#include "platform/audio/simulated_audio_recorder.h"

#include "../src/common/wav_file.h"

#include "testing/event_loop.h"
#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;

// Failures are recorded as expectations rather than aborting the test. An unreadable file yields
// an empty PcmAudio, so the caller's sample-count checks then fail with a visible count.
audio_detail::PcmAudio readWav(const std::string &path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  auto audio = audio_detail::decodeWav(file.readAll());
  EXPECT_TRUE(audio) << path;
  return audio.value_or(audio_detail::PcmAudio{});
}

// Gives the text of an AudioError thrown while the task runs, or "no error" when it completes.
// Exceptions of any other type pass through to the test.
std::string errorOf(QCoro::Task<> task) {
  try {
    runTask(std::move(task));
  } catch (const AudioError &error) {
    return error.what();
  }
  return "no error";
}

class SimulatedRecorderTest : public ::testing::Test {
protected:
  // Every file lives in the fixture's temporary folder. The default name is the one most tests
  // record to.
  std::string path(const char *name = "take.m4a") const {
    return folder.filePath(name).toStdString();
  }

  QTemporaryDir folder;
  // Declared before the platform and recorder, so the manual clock is in place when they are
  // built.
  runtime::ScopedManualClock clock;
  std::shared_ptr<SimulatedAudioRecorderPlatform> platform =
      std::make_shared<SimulatedAudioRecorderPlatform>();
  std::shared_ptr<AudioRecorder> recorder = platform->createRecorder();
};

TEST_F(SimulatedRecorderTest, RecordsTheScriptedInputForTheTimeOnTheClock) {
  // Sample i of the input is i % 100, at 16000 samples a second.
  platform->setInput(
      SimulatedAudioInput([](std::int64_t i) { return std::int16_t(i % 100); }, 16000));
  runTask(recorder->start(path(), RecordConfig{}));
  EXPECT_TRUE(recorder->isRecording());
  // 1500 ms at 16000 samples a second is the 24000 samples checked below.
  clock->advance(1500ms);
  const auto written = runTask(recorder->stop());
  ASSERT_EQ(written, path());
  EXPECT_FALSE(recorder->isRecording());
  const auto audio = readWav(path());
  ASSERT_EQ(audio.samples.size(), 24000u);
  EXPECT_EQ(audio.samples[0], 0);
  // Sample 123 of the scripted input is 123 % 100 = 23.
  EXPECT_EQ(audio.samples[123], 23);
  ASSERT_EQ(platform->starts().size(), 1u);
  EXPECT_EQ(platform->starts()[0].path, path());
  EXPECT_EQ(platform->stopCount(), 1);
}

TEST_F(SimulatedRecorderTest, TheRecordingFileIsForTheUserAloneWhetherNewOrLeftByAnEarlierTake) {
  const std::string earlier = path("earlier.m4a");
  QFile left(QString::fromStdString(earlier));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.close();
  // The leftover file is opened up to 0644 so the loop shows that a start narrows an existing
  // file, not only that new files are created narrowly.
  ASSERT_EQ(::chmod(earlier.c_str(), 0644), 0);
  for (const std::string &file : {path("new.m4a"), earlier}) {
    runTask(recorder->start(file, RecordConfig{}));
    clock->advance(300ms);
    EXPECT_EQ(runTask(recorder->stop()), file);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
    // The 07777 mask keeps the setuid, setgid and sticky bits too, so only exactly 0600 passes.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << file;
  }
}

TEST_F(SimulatedRecorderTest, StopWithoutRecordingGivesNoPath) {
  // With nothing started, the platform's stop is never reached and the stop count stays 0.
  EXPECT_EQ(runTask(recorder->stop()), std::nullopt);
  EXPECT_EQ(platform->stopCount(), 0);
}

TEST_F(SimulatedRecorderTest, LevelReadingsFollowTheInputOnTheClock) {
  platform->setInput(SimulatedAudioInput::sine(-20, 440));
  // Readings arrive every 75 ms of clock time while recording, so nothing is seen before the first
  // full interval.
  auto levels = recorder->onAmplitudeChanged(75ms);
  std::vector<Amplitude> readings;
  runtime::Lifetime listening;
  levels->listen(listening, [&](const Amplitude &a) { readings.push_back(a); });
  runTask(recorder->start(path(), RecordConfig{}));
  clock->advance(74ms);
  EXPECT_TRUE(readings.empty());
  clock->advance(1ms);
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_NEAR(readings[0].current, -20, 0.2);
  // 75 + 150 ms is 225 ms on the clock, three whole intervals, so three readings.
  clock->advance(150ms);
  EXPECT_EQ(readings.size(), 3u);
  // A default input is silent. The next reading's current level is kSilenceDbfs while its max
  // still holds the -20 seen before.
  platform->setInput(SimulatedAudioInput());
  clock->advance(75ms);
  ASSERT_EQ(readings.size(), 4u);
  EXPECT_EQ(readings[3].current, Amplitude::kSilenceDbfs);
  EXPECT_NEAR(readings[3].max, -20, 0.2);
  runTask(recorder->stop());
  // Advancing the clock after the stop must bring no further readings.
  clock->advance(300ms);
  EXPECT_EQ(readings.size(), 4u) << "no readings after the stop";
}

TEST_F(SimulatedRecorderTest, DroppingTheLevelStreamEndsTheReadings) {
  auto levels = recorder->onAmplitudeChanged(75ms);
  int count = 0;
  runtime::Lifetime listening;
  runtime::Subscription subscription =
      levels->listen(listening, [&](const Amplitude &) { ++count; });
  runTask(recorder->start(path(), RecordConfig{}));
  clock->advance(75ms);
  EXPECT_EQ(count, 1);
  // Both the subscription and the stream are given up, and the stream's timer must then be gone
  // from the clock.
  subscription.cancel();
  levels.reset();
  clock->advance(300ms);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(clock->pendingTimers(), 0u) << "the timer is gone with the stream";
}

TEST_F(SimulatedRecorderTest, ScriptedFailures) {
  struct Case {
    const char *what;
    std::function<void()> script;
    bool failsAtStart;
    std::string message;
  };
  const Case cases[] = {
      {"start", [&] { platform->failNextStart("No audio input device is available"); }, true,
       "No audio input device is available"},
      {"stop", [&] { platform->failNextStop("Writing the recording failed: disk full"); }, false,
       "Writing the recording failed: disk full"},
  };
  for (const auto &c : cases) {
    auto fresh = platform->createRecorder();
    if (c.failsAtStart) {
      // A start failure is scripted before the start. A stop failure is scripted after 500 ms of
      // recording.
      c.script();
      EXPECT_EQ(errorOf(fresh->start(path(), RecordConfig{})), c.message) << c.what;
      EXPECT_FALSE(fresh->isRecording()) << c.what;
      // The recorder can start again after a failed start.
      runTask(fresh->start(path(), RecordConfig{}));
      runTask(fresh->stop());
      continue;
    }
    // Each stop case records to a file named after the case, so files of earlier cases do not mix
    // in.
    runTask(fresh->start(path(c.what), RecordConfig{}));
    clock->advance(500ms);
    c.script();
    std::string message = "no error";
    try {
      runTask(fresh->stop());
    } catch (const AudioError &error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message) << c.what;
    // Even a failed stop keeps what was captured: 500 ms at 16000 samples a second is 8000
    // samples.
    EXPECT_EQ(readWav(path(c.what)).samples.size(), 8000u) << c.what << ": the file stays";
  }
}

TEST_F(SimulatedRecorderTest, AnUnwritableFolderFailsTheStart) {
  // The parent folder does not exist, so the file cannot be created.
  const std::string inMissingFolder = folder.filePath("missing/take.m4a").toStdString();
  const auto message = errorOf(recorder->start(inMissingFolder, RecordConfig{}));
  // rfind with position 0 checks only that the message begins with the fixed text and path. The
  // reason after the colon is not fixed.
  EXPECT_EQ(message.rfind("Cannot write the recording file " + inMissingFolder + ": ", 0), 0u)
      << message;
}

TEST_F(SimulatedRecorderTest, AChosenDeviceMustBeListed) {
  // The device is chosen in the config but not yet listed by the platform, so the start must
  // refuse it by its display name.
  const AudioInputDevice usb{"usb-mic", "USB-Mikrofon"};
  RecordConfig config;
  config.device = usb;
  EXPECT_EQ(errorOf(recorder->start(path(), config)),
            "The input device \"USB-Mikrofon\" is not available");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path()))) << "a failed start leaves no file";
  // Once the device is listed, the same config starts.
  platform->setInputDevices({usb});
  runTask(recorder->start(path(), config));
  EXPECT_TRUE(recorder->isRecording());
}

TEST_F(SimulatedRecorderTest, AnInterruptionEndsTheRecordingAtOnceWithWhatWasCaptured) {
  const AudioInputDevice usb{"usb-mic", "USB-Mikrofon"};
  struct Case {
    const char *what;
    std::optional<AudioInputDevice> device;
    std::function<void()> interrupt;
    RecordingInterruption expected;
  };
  const Case cases[] = {
      {"device lost",
       std::nullopt,
       [&] { platform->loseDevice(); },
       {RecordingInterruption::Reason::inputLost,
        "The input device went away during the recording"}},
      {"chosen device unplugged",
       usb,
       [&] { platform->setInputDevices({}); },
       {RecordingInterruption::Reason::inputLost,
        "The input device went away during the recording"}},
      {"disk full",
       std::nullopt,
       [&] { platform->failWriting("Writing the recording failed: No space left on device"); },
       {RecordingInterruption::Reason::writeFailed,
        "Writing the recording failed: No space left on device"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The device is listed before each case so that a start with the chosen device succeeds. The
    // unplug case then empties the list.
    platform->setInputDevices({usb});
    auto fresh = platform->createRecorder();
    std::vector<RecordingInterruption> interruptions;
    runtime::Lifetime listening;
    fresh->interruptions().listen(
        listening, [&](const RecordingInterruption &i) { interruptions.push_back(i); });
    auto levels = fresh->onAmplitudeChanged(75ms);
    int readings = 0;
    runtime::Lifetime levelListen;
    levels->listen(levelListen, [&](const Amplitude &) { ++readings; });
    RecordConfig config;
    config.device = c.device;
    const std::string file = path(c.what);
    runTask(fresh->start(file, config));
    // 500 ms of capture gives the 8000 samples the file must hold once the interruption has
    // finished it.
    clock->advance(500ms);
    c.interrupt();
    // The interruption reaches listeners through the event loop, so queued events run before the
    // check.
    drainEvents();
    EXPECT_EQ(interruptions, std::vector<RecordingInterruption>{c.expected});
    EXPECT_EQ(readWav(file).samples.size(), 8000u) << "finished when it happened";
    const int readingsThen = readings;
    clock->advance(500ms);
    EXPECT_EQ(readings, readingsThen) << "nothing more is captured";
    // Triggering the same interruption again must not produce a second event for this recording.
    c.interrupt(); // once per recording
    drainEvents();
    EXPECT_EQ(interruptions.size(), 1u);
    // After an interruption the stop still returns the path of the file that was written.
    EXPECT_EQ(runTask(fresh->stop()), file) << "the stop gives the file";
    EXPECT_EQ(readWav(file).samples.size(), 8000u);
  }
}

TEST_F(SimulatedRecorderTest, AStartWhileStoppingIsRefusedAndAStopWaitsForTheStart) {
  runTask(recorder->start(path(), RecordConfig{}));
  // Held stops stay pending until releaseStops, which returns how many it let go.
  platform->holdStops(true);
  bool stopped = false;
  // The recorder and the flag are taken as coroutine parameters, not lambda captures. The frame
  // then owns them, while the lambda object itself ends with this statement.
  auto stopping = [](std::shared_ptr<AudioRecorder> r, bool &done) -> QCoro::Task<> {
    co_await r->stop();
    done = true;
  }(recorder, stopped);
  // Running queued events lets the stop reach the held point, so the recorder is mid-stop when the
  // second start comes.
  drainEvents();
  EXPECT_EQ(errorOf(recorder->start(path("second.m4a"), RecordConfig{})),
            "The recorder is still stopping");
  EXPECT_EQ(platform->releaseStops(), 1);
  runTask(std::move(stopping));
  EXPECT_TRUE(stopped);

  // A stop that comes while the start is still opening waits for it and then stops.
  platform->holdStarts(true);
  // With starts held, the start stays open and the stop issued right after must wait for it.
  auto starting = recorder->start(path("third.m4a"), RecordConfig{});
  auto stoppingEarly = recorder->stop();
  drainEvents();
  EXPECT_EQ(platform->releaseStarts(), 1);
  // The stop that follows the released start must not be held, or runTask on it would not finish.
  platform->holdStops(false);
  runTask(std::move(starting));
  EXPECT_EQ(runTask(std::move(stoppingEarly)), path("third.m4a"));
}

TEST_F(SimulatedRecorderTest, AStopWaitingForAStartEndsWhenTheRecorderGoesMeanwhile) {
  // Each case ends the recorder a different way while its start is held and a stop waits on it.
  const struct {
    const char *name;
    bool dropped; // else released
  } cases[] = {{"dropped", true}, {"released", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<AudioRecorder> taking = platform->createRecorder();
    platform->holdStarts(true);
    auto starting = taking->start(path(), RecordConfig{});
    auto stopping = taking->stop();
    drainEvents();
    if (c.dropped) {
      // Dropping this handle is the path the test compares with an explicit dispose.
      taking.reset();
    } else {
      runTask(taking->dispose());
    }
    EXPECT_EQ(platform->releaseStarts(), 1);
    platform->holdStarts(false);
    runTask(std::move(starting));
    // The waiting stop ends with no path, and the platform's stop is never called.
    EXPECT_EQ(runTask(std::move(stopping)), std::nullopt) << "nothing ran to be stopped";
    EXPECT_EQ(platform->stopCount(), 0);
    if (!c.dropped) {
      EXPECT_FALSE(taking->isRecording());
      // A disposed recorder refuses any later start.
      EXPECT_EQ(errorOf(taking->start(path("again.m4a"), RecordConfig{})),
                "The recorder was released");
    }
  }
}

TEST_F(SimulatedRecorderTest, DeviceListsAndTheirChanges) {
  const std::vector<AudioInputDevice> devices{{"a", "Eingebautes Mikrofon"}, {"b", "Headset"}};
  std::vector<std::vector<AudioInputDevice>> changes;
  runtime::Lifetime listening;
  platform->inputDeviceChanges().listen(
      listening, [&](const std::vector<AudioInputDevice> &list) { changes.push_back(list); });
  platform->setInputDevices(devices);
  // setInputDevices only queues the change; it reaches listeners on a later turn of the event
  // loop.
  EXPECT_TRUE(changes.empty()) << "delivered through the event loop";
  // runTask runs the event loop, which also delivers the queued change, so exactly one is seen
  // afterwards.
  EXPECT_EQ(runTask(platform->listInputDevices()), devices);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], devices);
  // After this script, the next listing throws AudioError instead of returning devices.
  platform->failListingDevices("The audio server is not reachable");
  EXPECT_THROW(runTask(platform->listInputDevices()), AudioError);
}

TEST_F(SimulatedRecorderTest, InputFromAWavFile) {
  const std::string wav = path("input.wav");
  {
    QFile file(QString::fromStdString(wav));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two interleaved channels make three frames, (100, 1), (200, 2) and (300, 3). The input reads
    // the first channel of each frame.
    file.write(audio_detail::encodeWav({16000, 2, {100, 1, 200, 2, 300, 3}}));
  }
  const auto input = SimulatedAudioInput::fromWavFile(wav);
  EXPECT_EQ(input.sampleAt(0), 100);
  EXPECT_EQ(input.sampleAt(2), 300) << "the first channel";
  // Index 3 is past the last of the three frames, so the input gives silence.
  EXPECT_EQ(input.sampleAt(3), 0) << "silence after the end";
  // A missing WAV file is reported as an AudioError.
  EXPECT_THROW(SimulatedAudioInput::fromWavFile(path("missing.wav")), AudioError);
}

} // namespace
} // namespace platform
