#pragma once

#include "platform/audio/audio_player.h"

#include "runtime/lifetime.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A player for tests: it reads the duration of 16-bit PCM WAVE data (what the simulated recorder
// writes) and "plays" on the application clock, publishing its position every 100 ms. Other data
// is unreadable, unless a test scripts the duration of the next source.
class SimulatedAudioPlayer : public AudioPlayer,
                             public std::enable_shared_from_this<SimulatedAudioPlayer> {
public:
  struct Script {
    // The next source reports this duration (none: no duration) without reading the data.
    std::optional<std::optional<MediaDuration>> nextDuration;
    std::optional<std::string> nextFailure;
    std::vector<std::string> mimeTypes; // of every source set, in order
    int created = 0;
    int disposed = 0;
  };

  explicit SimulatedAudioPlayer(std::shared_ptr<Script> script);

  QCoro::Task<std::optional<MediaDuration>> setSourceBytes(QByteArray bytes,
                                                           std::string mimeType) override;
  QCoro::Task<std::optional<MediaDuration>> setSourceFile(std::string path,
                                                          std::string mimeType) override;
  std::optional<MediaDuration> duration() const override { return duration_; }
  QCoro::Task<> play() override;
  void pause() override;
  void seek(MediaDuration position) override;
  void stop() override;
  QCoro::Task<> dispose() override;
  MediaDuration position() const override { return position_; }
  PlayerState state() const override { return state_; }
  engine::Stream<MediaDuration> &positionChanges() override { return positions_; }
  engine::Stream<PlayerState> &stateChanges() override { return states_; }

private:
  void setState(PlayerState state);
  std::shared_ptr<Script> script_;
  bool hasSource_ = false;
  bool disposed_ = false;
  std::optional<MediaDuration> duration_;
  MediaDuration position_{0};
  PlayerState state_ = PlayerState::stopped;
  std::unique_ptr<runtime::Lifetime> playing_;
  engine::Stream<MediaDuration> positions_;
  engine::Stream<PlayerState> states_;
};

class SimulatedAudioPlayerPlatform : public AudioPlayerPlatform {
public:
  std::shared_ptr<AudioPlayer> createPlayer() override;
  SimulatedAudioPlayer::Script &script() { return *script_; }

private:
  std::shared_ptr<SimulatedAudioPlayer::Script> script_ =
      std::make_shared<SimulatedAudioPlayer::Script>();
};

} // namespace platform
