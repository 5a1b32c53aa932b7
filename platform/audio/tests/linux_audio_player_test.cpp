#include "platform/audio/linux_audio_player.h"

#include "../src/linux/audio_file_encoder.h"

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

TEST(LinuxPlayer, ReadsTheDurationOfBytesWithoutPlaying) {
  QTemporaryDir folder;
  auto player = makeLinuxAudioPlayerPlatform()->createPlayer();
  const auto duration = runTask(
      player->setSourceBytes(encodedSilence(folder, AudioEncoder::aacLc, 56000), "audio/aac"));
  ASSERT_TRUE(duration);
  EXPECT_LE(std::chrono::abs(*duration - 3500ms), 30ms) << duration->count();
  EXPECT_EQ(player->state(), PlayerState::stopped);
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray("\0\0\0\0garbage", 11), "audio/aac")),
               AudioError);
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray(), "audio/aac")), AudioError);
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
  runTask(player->dispose());
}

} // namespace
} // namespace platform
