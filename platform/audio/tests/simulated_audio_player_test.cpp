/*
 * Tests the simulated player on a manual clock. Durations come from WAVE bytes and other data is
 * refused, unless the platform's script sets the next duration. The script also records every MIME
 * type passed and counts the disposed players. Playback position moves only as the clock is
 * advanced.
 */
#include "platform/audio/simulated_audio_player.h"

#include "../src/common/wav_file.h"

#include "testing/event_loop.h"
#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;

TEST(SimulatedPlayer, ReadsWavDurationsAndRefusesOtherData) {
  // With this clock in place, time passes only through clock->advance.
  runtime::ScopedManualClock clock;
  SimulatedAudioPlayerPlatform platform;
  auto player = platform.createPlayer();
  const QByteArray wav = audio_detail::encodeWav({16000, 1, std::vector<std::int16_t>(24000, 0)});
  EXPECT_EQ(runTask(player->setSourceBytes(wav, "audio/wav")), MediaDuration(1'500'000));
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray(), "audio/aac")), AudioError);
  EXPECT_THROW(runTask(player->setSourceBytes("not audio", "audio/aac")), AudioError);
  platform.script().nextDuration = std::optional<MediaDuration>();
  // With a scripted duration, even bytes that are not audio give no error and return the scripted
  // empty value.
  EXPECT_EQ(runTask(player->setSourceBytes("anything", "audio/aac")), std::nullopt);
  // The two refused calls are recorded too, so four MIME types in order.
  EXPECT_EQ(platform.script().mimeTypes,
            (std::vector<std::string>{"audio/wav", "audio/aac", "audio/aac", "audio/aac"}));
}

TEST(SimulatedPlayer, PlaysOnTheClockToCompletion) {
  runtime::ScopedManualClock clock;
  SimulatedAudioPlayerPlatform platform;
  auto player = platform.createPlayer();
  EXPECT_THROW(runTask(player->play()), AudioError) << "no source yet";
  runTask(player->setSourceBytes(
      audio_detail::encodeWav({16000, 1, std::vector<std::int16_t>(4000, 0)}), "audio/wav"));
  std::vector<PlayerState> states;
  runtime::Lifetime listening;
  // Listening starts after the source is set, so only changes caused by play are collected.
  player->stateChanges().listen(listening, [&](PlayerState s) { states.push_back(s); });
  runTask(player->play());
  clock->advance(200ms);
  EXPECT_EQ(player->position(), 200ms);
  clock->advance(100ms);
  EXPECT_EQ(player->state(), PlayerState::completed);
  // The clock moved 300 ms, but the position stops at the 250 ms end.
  EXPECT_EQ(player->position(), 250ms);
  EXPECT_EQ(states, (std::vector<PlayerState>{PlayerState::playing, PlayerState::completed}));
  runTask(player->dispose());
  // A single dispose counts once.
  EXPECT_EQ(platform.script().disposed, 1);
}

} // namespace
} // namespace platform
