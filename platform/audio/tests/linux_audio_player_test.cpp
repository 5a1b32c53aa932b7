#include "platform/audio/linux_audio_player.h"

#include "../src/linux/audio_file_encoder.h"
#include "../src/linux/media_probe.h"

#include "audio_test_support.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

QByteArray encodedSilence(const QTemporaryDir &folder, AudioEncoder encoder, int samples) {
  const std::string path = folder.filePath("source").toStdString();
  {
    audio_detail::AudioFileEncoder writer(path, encoder, 16000, 1, 128000);
    writer.write(std::vector<std::int16_t>(std::size_t(samples), 0));
    writer.finish();
  }
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Whether the media framework's playback plug-in is loaded into this process.
bool mediaFrameworkLoaded() {
  QFile maps("/proc/self/maps");
  EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
  return maps.readAll().contains("/plugins/multimedia/");
}

// Every dictation reads its recording's duration through a player: that reading must not start
// the media framework, which only a playback needs. This is the first test of its executable
// that makes a player. (That it loads no media library either is shown by
// platform_audio_player_test, which does not link them.)
TEST(LinuxPlayer, ReadsTheDurationOfBytesWithoutPlaying) {
  ASSERT_FALSE(mediaFrameworkLoaded()) << "an earlier test started the media framework";
  QTemporaryDir folder;
  auto player = makeLinuxAudioPlayerPlatform()->createPlayer();
  const QByteArray bytes = encodedSilence(folder, AudioEncoder::aacLc, 56000);
  const auto duration = runTask(player->setSourceBytes(bytes, "audio/aac"));
  ASSERT_TRUE(duration);
  EXPECT_LE(std::chrono::abs(*duration - 3500ms), 30ms) << duration->count();
  // The figure stored for recordings before: what the media libraries read from the file.
  EXPECT_EQ(duration, audio_detail::probeMedia(bytes).duration);
  EXPECT_EQ(player->state(), PlayerState::stopped);
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray("\0\0\0\0garbage", 11), "audio/aac")),
               AudioError);
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray(), "audio/aac")), AudioError);
  runTask(player->dispose());
  EXPECT_FALSE(mediaFrameworkLoaded());
}

TEST(LinuxPlayer, PlaysThroughTheAudioServerToTheEnd) {
  REQUIRE_AUDIO_SERVER();
  QTemporaryDir folder;
  auto player = makeLinuxAudioPlayerPlatform()->createPlayer();
  runTask(player->setSourceBytes(encodedSilence(folder, AudioEncoder::wav, 8000), "audio/wav"));
  std::vector<PlayerState> states;
  runtime::Lifetime listening;
  player->stateChanges().listen(listening, [&](PlayerState s) { states.push_back(s); });
  runTask(player->play());
  // The stream delivers on a later turn of the event loop than the state changes.
  EXPECT_TRUE(
      waitUntil([&] { return !states.empty() && states.back() == PlayerState::completed; }, 20s));
  EXPECT_EQ(player->state(), PlayerState::completed);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), PlayerState::playing);
  EXPECT_EQ(states.back(), PlayerState::completed);
  EXPECT_TRUE(mediaFrameworkLoaded());

  // Played again from the start after it completed, with a seek before.
  states.clear();
  player->seek(0ms);
  runTask(player->play());
  EXPECT_TRUE(
      waitUntil([&] { return !states.empty() && states.back() == PlayerState::completed; }, 20s));
  EXPECT_EQ(states.front(), PlayerState::playing);
  runTask(player->dispose());
}

} // namespace
} // namespace platform
