#pragma once

#include "blocs/recording_details/recording_details_seams.h"

#include "engine/stream.h"
#include "platform/audio/audio_player.h"

#include <memory>
#include <optional>

namespace lorvo_app {

// The details page's player on a player of the audio player service: the source, play, pause,
// seek, and the streams the player view follows. Made by the details component through
// factory(); disposed by it. Main thread.
class PlatformRecordingPlayback : public RecordingAudioPlayer {
public:
  explicit PlatformRecordingPlayback(std::shared_ptr<platform::AudioPlayer> player);
  ~PlatformRecordingPlayback() override;

  // Makes a player on the audio player service of the engine's service registry; none (so the
  // page shows no player) without the service.
  static RecordingAudioPlayerFactory factory();

  QCoro::Task<> setSourceFile(QString path, QString mimeType) override;
  // The service's players keep their source after the end, so a finished file plays again.
  QCoro::Task<> setReleaseModeStop() override { co_return; }
  void dispose() override;

  std::optional<platform::MediaDuration> duration() const { return player_->duration(); }
  platform::MediaDuration position() const { return player_->position(); }
  platform::PlayerState state() const { return player_->state(); }
  bool isDisposed() const { return disposed_; }

  // Completes when playing has started.
  QCoro::Task<> resume();
  void pause();
  void seek(platform::MediaDuration position);

  // The duration after each new source (none when the data carries none).
  engine::Stream<std::optional<platform::MediaDuration>> &durationChanges() { return durations_; }
  engine::Stream<platform::MediaDuration> &positionChanges() { return player_->positionChanges(); }
  engine::Stream<platform::PlayerState> &stateChanges() { return player_->stateChanges(); }

private:
  std::shared_ptr<platform::AudioPlayer> player_;
  engine::Stream<std::optional<platform::MediaDuration>> durations_;
  bool disposed_ = false;
};

} // namespace lorvo_app
