// The Linux player in an executable that does not link the media libraries (FFmpeg's): reading
// a recording's duration, which every dictation does, must neither need nor load them.
#include "platform/audio/linux_audio_player.h"

#include "../src/common/wav_file.h"

#include "recording_fixtures.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;

// Searches the whole text of /proc/self/maps for `library`, so any mapped file whose path contains
// it counts. A failed open is recorded as a test failure through EXPECT_TRUE.
bool mapped(const char *library) {
  QFile maps("/proc/self/maps");
  EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
  return maps.readAll().contains(library);
}

TEST(LinuxPlayerDuration, ReadsEveryRecordingFormatWithoutTheMediaLibraries) {
  // Checked before any player exists, so that the closing check can tell the libraries were not
  // mapped by reading durations.
  const char *const libraries[] = {"libavformat", "libavcodec", "/plugins/multimedia/"};
  for (const char *library : libraries) {
    ASSERT_FALSE(mapped(library)) << library << " is loaded before any player";
  }
  struct Case {
    const char *what;
    QByteArray bytes;
    std::optional<MediaDuration> expected;
  };
  using audio_test::edits;
  using audio_test::timingBox;
  // The expected values trace as follows: the M4A edit is 1000 ticks at the movie's 1000 per
  // second, so 1 s. The WAVE is 24000 frames at 16000 Hz, so 1.5 s. The FLAC is 350400 samples at
  // 48000 Hz, so 7.3 s. A WAVE without samples expects no duration rather than zero.
  const Case cases[] = {
      {"M4A",
       audio_test::m4a(
           timingBox("mvhd", 0, 1000, 1000) +
           audio_test::track("soun", timingBox("mdhd", 0, 16000, 17024), edits(0, {{1000, 1024}}))),
       1s},
      {"WAVE", audio_detail::encodeWav({16000, 1, std::vector<std::int16_t>(24000, 0)}), 1500ms},
      {"FLAC", audio_test::flac(48000, 350400), 7300ms},
      {"WAVE without samples", audio_detail::encodeWav({16000, 1, {}}), std::nullopt},
  };
  auto player = makeLinuxAudioPlayerPlatform()->createPlayer();
  for (const auto &c : cases) {
    // One player is reused for every case, and each is passed as "audio/aac", so the expected
    // results hold whatever MIME type is given.
    EXPECT_EQ(runTask(player->setSourceBytes(c.bytes, "audio/aac")), c.expected) << c.what;
    EXPECT_EQ(player->duration(), c.expected) << c.what;
  }
  // The explicit length of 11 keeps the four leading zero bytes that a plain C-string read would
  // stop at.
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray("\0\0\0\0garbage", 11), "audio/aac")),
               AudioError);
  EXPECT_EQ(player->state(), PlayerState::stopped);
  runTask(player->dispose());
  for (const char *library : libraries) {
    // Checked again after the four reads, the refusal and dispose.
    EXPECT_FALSE(mapped(library)) << library << " is loaded by reading durations";
  }
}

} // namespace
} // namespace platform
