/*
 * Tests LorvoAudioRecorder and MediaDataReader against simulated recorder and player platforms.
 * The fixture installs the simulations in the global service registry before each test and removes
 * them after it, so the wrapper made in a test draws its instances from objects the test can
 * script and inspect. A manual clock makes timed level readings come only when the test advances
 * it. The tests check the fixed recording configuration, that errors pass through with their
 * message, that reset makes the new instance before the old one is released, and that each
 * duration query creates and disposes exactly one player, on failure too.
 */
#include "lorvo_native_tools/audio_recorder/lorvo_audio_recorder.h"
#include "lorvo_native_tools/audio_recorder/media_data_reader.h"

#include "platform/audio/simulated_audio_player.h"
#include "platform/audio/simulated_audio_recorder.h"

#include "engine/service_registry.h"
#include "testing/event_loop.h"
#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace lorvo_native_tools {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;

class AudioRecorderBridgeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The fixture keeps its own shared pointers to what it installs, so tests read counts and
    // recorded starts from the same objects the wrapper uses.
    engine::ServiceRegistry::global().install<platform::AudioRecorderPlatform>(recorders);
    engine::ServiceRegistry::global().install<platform::AudioPlayerPlatform>(players);
  }
  void TearDown() override {
    engine::ServiceRegistry::global().remove<platform::AudioRecorderPlatform>();
    engine::ServiceRegistry::global().remove<platform::AudioPlayerPlatform>();
  }
  // Gives the same string for the same name on each call, which lets the check on the recorded
  // start path compare against a fresh call.
  std::string path(const char *name = "a.m4a") { return folder.filePath(name).toStdString(); }

  QTemporaryDir folder;
  // Time moves only on clock->advance, so a 75 ms amplitude interval with a 150 ms advance yields
  // exactly two readings.
  runtime::ScopedManualClock clock;
  std::shared_ptr<platform::SimulatedAudioRecorderPlatform> recorders =
      std::make_shared<platform::SimulatedAudioRecorderPlatform>();
  std::shared_ptr<platform::SimulatedAudioPlayerPlatform> players =
      std::make_shared<platform::SimulatedAudioPlayerPlatform>();
};

TEST_F(AudioRecorderBridgeTest, StartsEveryRecordingWithTheFixedConfiguration) {
  const platform::AudioInputDevice headset{"headset", "Headset"};
  recorders->setInputDevices({headset});
  LorvoAudioRecorder recorder;
  struct Case {
    std::optional<platform::AudioInputDevice> device;
  };
  // One recorder serves both cases, so the second start also shows that a stopped recorder can
  // start again. Only the device follows the argument; every other setting is fixed.
  for (const Case &c : {Case{std::nullopt}, Case{headset}}) {
    runTask(recorder.start(path(), platform::AudioEncoder::aacLc, c.device));
    runTask(recorder.stop());
    // back() is the start made in this iteration.
    const auto &config = recorders->starts().back().config;
    EXPECT_EQ(recorders->starts().back().path, path());
    EXPECT_EQ(config.encoder, platform::AudioEncoder::aacLc);
    EXPECT_EQ(config.bitRate, 128000);
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.numChannels, 1);
    EXPECT_EQ(config.device, c.device);
    EXPECT_FALSE(config.autoGain);
    EXPECT_FALSE(config.echoCancel);
    EXPECT_FALSE(config.noiseSuppress);
    EXPECT_EQ(config.interruption, platform::AudioInterruptionMode::pause);
  }
}

TEST_F(AudioRecorderBridgeTest, PassesFailuresOnUnchanged) {
  LorvoAudioRecorder recorder;
  recorders->failNextStart("No audio input device is available");
  try {
    runTask(recorder.start(path(), platform::AudioEncoder::aacLc, std::nullopt));
    // Reached only when start returned normally.
    ADD_FAILURE() << "the start did not fail";
  } catch (const platform::AudioError &error) {
    EXPECT_STREQ(error.what(), "No audio input device is available");
  }
  recorders->failListingDevices("The audio server is not reachable");
  EXPECT_THROW(runTask(recorder.listInputDevices()), platform::AudioError);
}

TEST_F(AudioRecorderBridgeTest, ResetReplacesTheInstanceAtOnceAndReleasesTheOldOne) {
  LorvoAudioRecorder recorder;
  EXPECT_EQ(recorders->createdCount(), 1);
  auto first = recorders->lastRecorder();
  // The returned task has not been awaited yet, but the count is already 2: the replacement exists
  // at once.
  auto resetting = recorder.reset();
  EXPECT_EQ(recorders->createdCount(), 2) << "a new instance before the old one is released";
  // A start right after the reset goes to the new instance, not to the one being released.
  runTask(recorder.start(path(), platform::AudioEncoder::aacLc, std::nullopt));
  // Awaiting the reset finishes releasing the first instance.
  runTask(std::move(resetting));
  EXPECT_TRUE(first->isDisposed());
  EXPECT_TRUE(recorders->lastRecorder()->isRecording());
  runTask(recorder.dispose());
  // Two disposals: the first instance, released by reset, and its replacement, released by
  // dispose.
  EXPECT_EQ(recorders->disposeCount(), 2);
}

TEST_F(AudioRecorderBridgeTest, LevelReadingsOfTheCurrentInstance) {
  recorders->setInput(platform::SimulatedAudioInput::sine(-12, 300));
  LorvoAudioRecorder recorder;
  runTask(recorder.start(path(), platform::AudioEncoder::aacLc, std::nullopt));
  auto levels = recorder.streamAmplitude(75ms);
  std::vector<double> readings;
  // The listener stays registered only while `listening` is alive.
  runtime::Lifetime listening;
  levels->listen(listening, [&](const platform::Amplitude &a) { readings.push_back(a.current); });
  clock->advance(150ms);
  ASSERT_EQ(readings.size(), 2u);
  // The first reading is not checked; the second must be within 0.2 of -12.
  EXPECT_NEAR(readings[1], -12, 0.2);
}

TEST_F(AudioRecorderBridgeTest, WithoutARecorderServiceTheWrapperCannotBeMade) {
  engine::ServiceRegistry::global().remove<platform::AudioRecorderPlatform>();
  // The constructor needs a registered recorder platform and throws std::logic_error without one.
  EXPECT_THROW(LorvoAudioRecorder(), std::logic_error);
}

TEST_F(AudioRecorderBridgeTest, MediaDataReaderAsksAFreshPlayerAndReleasesIt) {
  const struct {
    lorvo_db::RecordingFileType type;
    const char *mime;
  } types[] = {{lorvo_db::RecordingFileType::wav, "audio/wav"},
               {lorvo_db::RecordingFileType::aacLc, "audio/aac"},
               {lorvo_db::RecordingFileType::flac, "audio/flac"}};
  for (const auto &t : types) {
    // Each round scripts the same 3.48 s answer, so the loop checks the MIME type handed to the
    // player for each file type.
    players->script().nextDuration = std::optional<platform::MediaDuration>(3'480'000us);
    EXPECT_EQ(runTask(MediaDataReader::getMediaDurationFromBytes(t.type, "bytes")), 3'480'000us);
    EXPECT_EQ(players->script().mimeTypes.back(), t.mime);
    EXPECT_EQ(MediaDataReader::mimeType(t.type), t.mime);
  }
  // Three queries made three players, and all three were released.
  EXPECT_EQ(players->script().created, 3);
  EXPECT_EQ(players->script().disposed, 3);

  // An empty optional means the player reports no duration, which the reader must turn into an
  // AudioError.
  players->script().nextDuration = std::optional<platform::MediaDuration>();
  EXPECT_THROW(
      runTask(MediaDataReader::getMediaDurationFromBytes(lorvo_db::RecordingFileType::aacLc, "x")),
      platform::AudioError)
      << "no duration";
  EXPECT_THROW(runTask(MediaDataReader::getMediaDurationFromBytes(
                   lorvo_db::RecordingFileType::aacLc, "unreadable")),
               platform::AudioError);
  // Five disposals: three successful queries plus the two failing ones.
  EXPECT_EQ(players->script().disposed, 5) << "released after a failure too";
}

} // namespace
} // namespace lorvo_native_tools
