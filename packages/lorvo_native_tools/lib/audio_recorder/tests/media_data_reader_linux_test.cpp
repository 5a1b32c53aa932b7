#include "lorvo_native_tools/audio_recorder/lorvo_audio_recorder.h"
#include "lorvo_native_tools/audio_recorder/media_data_reader.h"

#include "platform/audio/linux_audio_player.h"
#include "platform/audio/linux_audio_recorder.h"

#include "engine/service_registry.h"
#include "testing/event_loop.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace lorvo_native_tools {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

TEST(RecordingOnTheAudioServer, ThreeSecondsReadBackAsThreeSecondsThroughMediaDataReader) {
  const char *server = std::getenv("PULSE_SERVER");
  if (!server || !*server) {
    if (testing_support::underCi()) {
      FAIL() << "CI=true but no audio server: run the tests in tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no audio server (PULSE_SERVER is not set)";
  }
  auto &services = engine::ServiceRegistry::global();
  services.install<platform::AudioRecorderPlatform>(platform::makeLinuxAudioRecorderPlatform());
  services.install<platform::AudioPlayerPlatform>(platform::makeLinuxAudioPlayerPlatform());
  QTemporaryDir folder;
  const std::string path = folder.filePath("three.m4a").toStdString();

  LorvoAudioRecorder recorder;
  auto levels = recorder.streamAmplitude(75ms);
  int readings = 0;
  runtime::Lifetime listening;
  levels->listen(listening, [&](const platform::Amplitude &) { ++readings; });
  const auto calledStart = std::chrono::steady_clock::now();
  runTask(recorder.start(path, platform::AudioEncoder::aacLc, std::nullopt));
  // 40 readings of 75 ms, counted in captured samples: three seconds of captured audio, however
  // late a loaded machine hands them over.
  ASSERT_TRUE(waitUntil([&] { return readings >= 40; }, 30s));
  EXPECT_EQ(runTask(recorder.stop()), path);
  const auto stopped = std::chrono::steady_clock::now();

  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto duration = runTask(MediaDataReader::getMediaDurationFromBytes(
      lorvo_db::RecordingFileType::aacLc, file.readAll()));
  const auto elapsed = std::chrono::duration_cast<lorvo_db::Duration>(stopped - calledStart);
  RecordProperty("file_us", std::to_string(duration.count()));
  RecordProperty("elapsed_us", std::to_string(elapsed.count()));
  // A wrong rate or lost fragments make the file shorter than the captured three seconds (the
  // first reading may come at the start, and the encoder rounds to its frames: 100 ms of room);
  // the audio server cannot have delivered more than the time from the start call to the stop.
  EXPECT_GE(duration, 2900ms) << "file " << duration.count() << " us";
  EXPECT_LE(duration, elapsed + 100ms)
      << "file " << duration.count() << " us, elapsed " << elapsed.count() << " us";
  services.remove<platform::AudioRecorderPlatform>();
  services.remove<platform::AudioPlayerPlatform>();
}

} // namespace
} // namespace lorvo_native_tools
