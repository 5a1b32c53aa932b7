/*
 * Adapts a platform::AudioPlayer to the details page's RecordingAudioPlayer. Loading a source
 * publishes the resulting duration on this object's own stream. Position, state, play, pause and
 * seek pass straight through to the service player. Release runs once and asynchronously, started
 * by dispose() or by the destructor.
 */
#include "screens/recording_details/platform_recording_playback.h"

#include "engine/service_registry.h"
#include "runtime/tasks.h"

namespace lorvo_app {

PlatformRecordingPlayback::PlatformRecordingPlayback(std::shared_ptr<platform::AudioPlayer> player)
    : player_(std::move(player)) {}

PlatformRecordingPlayback::~PlatformRecordingPlayback() {
  dispose();
}

RecordingAudioPlayerFactory PlatformRecordingPlayback::factory() {
  return []() -> std::shared_ptr<RecordingAudioPlayer> {
    // The service is looked up each time the factory runs. Without it the factory returns null.
    auto service = engine::ServiceRegistry::global().find<platform::AudioPlayerPlatform>();
    if (!service) {
      return nullptr;
    }
    return std::make_shared<PlatformRecordingPlayback>(service->createPlayer());
  };
}

QCoro::Task<> PlatformRecordingPlayback::setSourceFile(QString path, QString mimeType) {
  std::shared_ptr<platform::AudioPlayer> player = player_;
  QCoro::Task<std::optional<platform::MediaDuration>> loading =
      player->setSourceFile(path.toStdString(), mimeType.toStdString());
  const std::optional<platform::MediaDuration> duration = co_await std::move(loading);
  // Published even when empty, so listeners drop the duration of an earlier source.
  durations_.publish(duration);
}

void PlatformRecordingPlayback::dispose() {
  // The guard makes an explicit dispose followed by the destructor release the player only once.
  if (disposed_) {
    return;
  }
  disposed_ = true;
  // The release keeps the player alive until it has finished.
  auto releasing = [](std::shared_ptr<platform::AudioPlayer> player) -> QCoro::Task<> {
    QCoro::Task<> disposing = player->dispose();
    co_await std::move(disposing);
  };
  runtime::fireAndForget(releasing(player_), "releasing the recording player");
}

QCoro::Task<> PlatformRecordingPlayback::resume() {
  std::shared_ptr<platform::AudioPlayer> player = player_;
  QCoro::Task<> playing = player->play();
  co_await std::move(playing);
}

void PlatformRecordingPlayback::pause() {
  player_->pause();
}

void PlatformRecordingPlayback::seek(platform::MediaDuration position) {
  player_->seek(position);
}

} // namespace lorvo_app
