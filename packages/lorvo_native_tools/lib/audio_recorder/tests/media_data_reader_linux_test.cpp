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
  auto subscription = levels->listen([&](const platform::Amplitude &) { ++readings; });
  runTask(recorder.start(path, platform::AudioEncoder::aacLc, std::nullopt));
  const auto started = std::chrono::steady_clock::now();
  // 40 readings of 75 ms: three seconds of captured audio.
  ASSERT_TRUE(waitUntil([&] { return readings >= 40; }, 15s));
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(runTask(recorder.stop()), path);

  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto duration = runTask(MediaDataReader::getMediaDurationFromBytes(
      lorvo_db::RecordingFileType::aacLc, file.readAll()));
  const auto recorded = std::chrono::duration_cast<lorvo_db::Duration>(stopped - started);
  RecordProperty("file_us", std::to_string(duration.count()));
  RecordProperty("recorded_us", std::to_string(recorded.count()));
  // The readings are counted in captured samples, so 40 of them take three seconds of audio; the
  // clock started only once the start had returned, which on a loaded machine is late. Readings
  // paced by anything but the audio would come many times faster.
  EXPECT_GE(recorded, 2000ms) << "about three seconds were recorded";
  // A wrong rate or lost fragments show as seconds or as a share of the length; the bound leaves
  // room for how late a loaded machine hands over the first and the last fragment.
  EXPECT_LE(std::chrono::abs(duration - recorded), 150ms + recorded / 20)
      << "file " << duration.count() << " us, recorded " << recorded.count() << " us";
  services.remove<platform::AudioRecorderPlatform>();
  services.remove<platform::AudioPlayerPlatform>();
}

} // namespace
} // namespace lorvo_native_tools
