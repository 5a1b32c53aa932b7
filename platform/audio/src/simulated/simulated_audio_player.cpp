/*
 * Simulates playback without audio output. A shared Script counts created and disposed players,
 * records the requested MIME types, and can inject a one-shot failure or duration for the next
 * source. Setting a source answers on a later event-loop turn. Playing then advances the position
 * by a fixed step on each clock tick until it reaches the duration, publishing positions and state
 * changes.
 */
#include "platform/audio/simulated_audio_player.h"

#include "../common/recording_duration.h"

#include "engine/async.h"
#include "runtime/clock.h"
#include "runtime/next_turn.h"

#include <QFile>

namespace platform {

namespace {
constexpr std::chrono::milliseconds kPositionInterval{100};
}

SimulatedAudioPlayer::SimulatedAudioPlayer(std::shared_ptr<Script> script)
    : script_(std::move(script)) {
  ++script_->created;
}

QCoro::Task<std::optional<MediaDuration>>
SimulatedAudioPlayer::setSourceBytes(QByteArray bytes, std::string mimeType) {
  if (disposed_) {
    throw AudioError("The player was released");
  }
  // Recorded before the turn, so the type is listed even when the scripted failure then rejects
  // the source.
  script_->mimeTypes.push_back(mimeType);
  std::weak_ptr<SimulatedAudioPlayer> weak = weak_from_this();
  auto turn = runtime::nextTurn();
  co_await std::move(turn);
  // The player may be destroyed while it waits for the turn, so members are touched only if it
  // still exists.
  auto self = weak.lock();
  if (!self) {
    throw AudioError("The player was released");
  }
  if (script_->nextFailure) {
    throw AudioError(*std::exchange(script_->nextFailure, std::nullopt));
  }
  std::optional<MediaDuration> duration;
  if (auto scripted = std::exchange(script_->nextDuration, std::nullopt)) {
    duration = *scripted;
  } else {
    duration = audio_detail::readRecordingDuration(bytes);
  }
  hasSource_ = true;
  duration_ = duration;
  position_ = MediaDuration(0);
  co_return duration;
}

QCoro::Task<std::optional<MediaDuration>>
SimulatedAudioPlayer::setSourceFile(std::string path, std::string mimeType) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw AudioError("Cannot read " + path + ": " + file.errorString().toStdString());
  }
  auto setting = setSourceBytes(file.readAll(), std::move(mimeType));
  std::optional<MediaDuration> duration = co_await std::move(setting);
  co_return duration;
}

QCoro::Task<> SimulatedAudioPlayer::play() {
  if (!hasSource_) {
    throw AudioError("The player has no source");
  }
  // A finished player restarts from 0, while a paused one resumes from its position.
  if (state_ == PlayerState::completed) {
    position_ = MediaDuration(0);
  }
  setState(PlayerState::playing);
  // Replacing the lifetime ends the ticks tied to the previous one, so repeated play calls keep a
  // single timer.
  playing_ = std::make_unique<runtime::Lifetime>();
  std::weak_ptr<SimulatedAudioPlayer> weak = weak_from_this();
  runtime::Clock::current().repeating(kPositionInterval, *playing_, [weak] {
    auto self = weak.lock();
    if (!self) {
      return;
    }
    self->position_ += kPositionInterval;
    // Example with a 250 ms duration: ticks reach 100 and 200, and the third overshoots to 300, is
    // clamped to 250 and published, and the player completes. Without a duration the position
    // grows without end.
    if (self->duration_ && self->position_ >= *self->duration_) {
      self->position_ = *self->duration_;
      self->positions_.publish(self->position_);
      self->playing_.reset();
      self->setState(PlayerState::completed);
      return;
    }
    self->positions_.publish(self->position_);
  });
  co_return;
}

void SimulatedAudioPlayer::pause() {
  playing_.reset();
  if (state_ == PlayerState::playing) {
    setState(PlayerState::paused);
  }
}

void SimulatedAudioPlayer::seek(MediaDuration position) {
  position_ = duration_ ? std::min(position, *duration_) : position;
  positions_.publish(position_);
}

void SimulatedAudioPlayer::stop() {
  playing_.reset();
  position_ = MediaDuration(0);
  setState(PlayerState::stopped);
}

QCoro::Task<> SimulatedAudioPlayer::dispose() {
  playing_.reset();
  if (!disposed_) {
    disposed_ = true;
    ++script_->disposed;
  }
  co_return;
}

void SimulatedAudioPlayer::setState(PlayerState state) {
  if (state != state_) {
    state_ = state;
    states_.publish(state);
  }
}

std::shared_ptr<AudioPlayer> SimulatedAudioPlayerPlatform::createPlayer() {
  return std::make_shared<SimulatedAudioPlayer>(script_);
}

} // namespace platform
