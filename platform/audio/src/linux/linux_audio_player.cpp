#include "platform/audio/linux_audio_player.h"

#include "../common/recording_duration.h"

#include "engine/async.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {

namespace {

class LinuxAudioPlayer : public AudioPlayer, public std::enable_shared_from_this<LinuxAudioPlayer> {
public:
  LinuxAudioPlayer() = default;

  ~LinuxAudioPlayer() override {
    if (player_) {
      QObject::disconnect(player_.get(), nullptr, nullptr, nullptr);
      player_->stop();
      player_->setSourceDevice(nullptr);
    }
  }

  QCoro::Task<std::optional<MediaDuration>> setSourceBytes(QByteArray bytes,
                                                           std::string mimeType) override {
    if (disposed_) {
      throw AudioError("The player was released");
    }
    std::weak_ptr<LinuxAudioPlayer> weak = weak_from_this();
    // Read from the file's own structure: a dictation's duration maps no media library.
    auto reading =
        engine::runInBackground([bytes] { return audio_detail::readRecordingDuration(bytes); });
    const MediaDuration length = co_await std::move(reading);
    auto self = weak.lock();
    if (!self || disposed_) {
      throw AudioError("The player was released");
    }
    stopQuietly();
    if (player_) {
      player_->setSourceDevice(nullptr);
    }
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(bytes);
    buffer_->open(QIODevice::ReadOnly);
    mimeType_ = std::move(mimeType);
    if (player_) {
      player_->setSourceDevice(buffer_.get(), source());
    }
    // A recording without samples has no duration to show.
    duration_ = length > MediaDuration(0) ? std::optional(length) : std::nullopt;
    std::optional<MediaDuration> duration = duration_;
    co_return duration;
  }

  QCoro::Task<std::optional<MediaDuration>> setSourceFile(std::string path,
                                                          std::string mimeType) override {
    auto reading = engine::runInBackground([path] {
      QFile file(QString::fromStdString(path));
      if (!file.open(QIODevice::ReadOnly)) {
        throw AudioError("Cannot read " + path + ": " + file.errorString().toStdString());
      }
      return file.readAll();
    });
    std::weak_ptr<LinuxAudioPlayer> weak = weak_from_this();
    QByteArray bytes = co_await std::move(reading);
    auto self = weak.lock();
    if (!self) {
      throw AudioError("The player was released");
    }
    auto setting = setSourceBytes(std::move(bytes), std::move(mimeType));
    std::optional<MediaDuration> duration = co_await std::move(setting);
    co_return duration;
  }

  std::optional<MediaDuration> duration() const override { return duration_; }

  QCoro::Task<> play() override {
    if (!buffer_) {
      throw AudioError("The player has no source");
    }
    QMediaPlayer &player = playing();
    if (state_ == PlayerState::completed) {
      player.setPosition(0);
    }
    player.play();
    co_return;
  }
  void pause() override {
    if (player_) {
      player_->pause();
    }
  }
  void seek(MediaDuration position) override {
    if (buffer_) {
      playing().setPosition(
          std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
    }
  }
  void stop() override { stopQuietly(); }
  QCoro::Task<> dispose() override {
    disposed_ = true;
    stopQuietly();
    if (player_) {
      player_->setSourceDevice(nullptr);
    }
    buffer_.reset();
    co_return;
  }

  MediaDuration position() const override { return position_; }
  PlayerState state() const override { return state_; }
  engine::Stream<MediaDuration> &positionChanges() override { return positions_; }
  engine::Stream<PlayerState> &stateChanges() override { return states_; }

private:
  QUrl source() const { return QUrl(QString::fromStdString("data." + mimeType_)); }

  // The media player, made at the first playback or seek: a player that only reads a duration
  // (every dictation does, for its history row) never starts the media framework.
  QMediaPlayer &playing() {
    if (!player_) {
      player_ = std::make_unique<QMediaPlayer>();
      output_ = std::make_unique<QAudioOutput>();
      QMediaPlayer *player = player_.get();
      QObject::connect(player, &QMediaPlayer::positionChanged, player, [this](qint64 ms) {
        position_ = std::chrono::milliseconds(ms);
        positions_.publish(position_);
      });
      QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                       [this](QMediaPlayer::PlaybackState state) {
                         if (state == QMediaPlayer::PlayingState) {
                           setState(PlayerState::playing);
                         } else if (state == QMediaPlayer::PausedState) {
                           setState(PlayerState::paused);
                         } else if (state_ == PlayerState::playing && !stopping_) {
                           // Playback stopped by itself: the end of the source. The framework
                           // may report the end's media status later, or not at all.
                           setState(PlayerState::completed);
                         } else if (state_ != PlayerState::completed) {
                           setState(PlayerState::stopped);
                         }
                       });
      QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                       [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia) {
                           setState(PlayerState::completed);
                         }
                       });
      player->setAudioOutput(output_.get());
      player->setSourceDevice(buffer_.get(), source());
    }
    return *player_;
  }

  // A stop that we ask for is a stop, not the end of the source.
  void stopQuietly() {
    if (!player_) {
      return;
    }
    stopping_ = true;
    player_->stop();
    stopping_ = false;
  }

  void setState(PlayerState state) {
    if (state != state_) {
      state_ = state;
      states_.publish(state);
    }
  }

  // The buffer outlives the player that reads it.
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
  std::string mimeType_;
  std::optional<MediaDuration> duration_;
  MediaDuration position_{0};
  PlayerState state_ = PlayerState::stopped;
  bool disposed_ = false;
  bool stopping_ = false;
  engine::Stream<MediaDuration> positions_;
  engine::Stream<PlayerState> states_;
};

class LinuxAudioPlayerPlatform : public AudioPlayerPlatform {
public:
  std::shared_ptr<AudioPlayer> createPlayer() override {
    return std::make_shared<LinuxAudioPlayer>();
  }
};

} // namespace

std::shared_ptr<AudioPlayerPlatform> makeLinuxAudioPlayerPlatform() {
  // Qt 6.4 picks GStreamer by default, which needs plug-ins beyond the base set to play M4A;
  // its FFmpeg backend plays every format we record with the libraries we already use.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  }
  return std::make_shared<LinuxAudioPlayerPlatform>();
}

} // namespace platform
