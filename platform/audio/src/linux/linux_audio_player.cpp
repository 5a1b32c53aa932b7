#include "platform/audio/linux_audio_player.h"

#include "media_probe.h"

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
  LinuxAudioPlayer() {
    QObject::connect(&player_, &QMediaPlayer::positionChanged, &player_, [this](qint64 ms) {
      position_ = std::chrono::milliseconds(ms);
      positions_.publish(position_);
    });
    QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, &player_,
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
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_,
                     [this](QMediaPlayer::MediaStatus status) {
                       if (status == QMediaPlayer::EndOfMedia) {
                         setState(PlayerState::completed);
                       }
                     });
    player_.setAudioOutput(&output_);
  }

  ~LinuxAudioPlayer() override {
    QObject::disconnect(&player_, nullptr, nullptr, nullptr);
    player_.stop();
    player_.setSourceDevice(nullptr);
  }

  QCoro::Task<std::optional<MediaDuration>> setSourceBytes(QByteArray bytes,
                                                           std::string mimeType) override {
    if (disposed_) {
      throw AudioError("The player was released");
    }
    std::weak_ptr<LinuxAudioPlayer> weak = weak_from_this();
    auto probing = engine::runInBackground([bytes] { return audio_detail::probeMedia(bytes); });
    const audio_detail::MediaInfo info = co_await std::move(probing);
    auto self = weak.lock();
    if (!self || disposed_) {
      throw AudioError("The player was released");
    }
    stopQuietly();
    player_.setSourceDevice(nullptr);
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(bytes);
    buffer_->open(QIODevice::ReadOnly);
    mimeType_ = std::move(mimeType);
    player_.setSourceDevice(buffer_.get(), QUrl(QString::fromStdString("data." + mimeType_)));
    duration_ = info.duration;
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
    if (state_ == PlayerState::completed) {
      player_.setPosition(0);
    }
    player_.play();
    co_return;
  }
  void pause() override { player_.pause(); }
  void seek(MediaDuration position) override {
    player_.setPosition(std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
  }
  void stop() override { stopQuietly(); }
  QCoro::Task<> dispose() override {
    disposed_ = true;
    stopQuietly();
    player_.setSourceDevice(nullptr);
    buffer_.reset();
    co_return;
  }

  MediaDuration position() const override { return position_; }
  PlayerState state() const override { return state_; }
  engine::Stream<MediaDuration> &positionChanges() override { return positions_; }
  engine::Stream<PlayerState> &stateChanges() override { return states_; }

private:
  // A stop that we ask for is a stop, not the end of the source.
  void stopQuietly() {
    stopping_ = true;
    player_.stop();
    stopping_ = false;
  }

  void setState(PlayerState state) {
    if (state != state_) {
      state_ = state;
      states_.publish(state);
    }
  }

  QMediaPlayer player_;
  QAudioOutput output_;
  std::unique_ptr<QBuffer> buffer_;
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
