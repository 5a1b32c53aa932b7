#pragma once

#include "platform/audio/audio_types.h"

#include "engine/stream.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace platform {

// One player of one source at a time. Every call is made on the main thread; tasks complete
// there and fail with AudioError; stream values arrive there.
class AudioPlayer {
public:
  virtual ~AudioPlayer() = default;

  // Takes `bytes` as the source (nothing is played) and reads its duration; none when the data
  // carries no duration. Fails on empty or unreadable data.
  virtual QCoro::Task<std::optional<MediaDuration>> setSourceBytes(QByteArray bytes,
                                                                   std::string mimeType) = 0;
  // The same for a local file.
  virtual QCoro::Task<std::optional<MediaDuration>> setSourceFile(std::string path,
                                                                  std::string mimeType) = 0;
  // The duration of the current source, none before one is set.
  virtual std::optional<MediaDuration> duration() const = 0;

  virtual QCoro::Task<> play() = 0;
  virtual void pause() = 0;
  virtual void seek(MediaDuration position) = 0;
  virtual void stop() = 0;
  // Releases the source and the output; the player is unusable afterwards.
  virtual QCoro::Task<> dispose() = 0;

  virtual MediaDuration position() const = 0;
  virtual PlayerState state() const = 0;
  virtual engine::Stream<MediaDuration> &positionChanges() = 0;
  virtual engine::Stream<PlayerState> &stateChanges() = 0;
};

// The player service that the host installs in the engine's service registry.
class AudioPlayerPlatform {
public:
  virtual ~AudioPlayerPlatform() = default;
  virtual std::shared_ptr<AudioPlayer> createPlayer() = 0;
};

} // namespace platform
