/*
 * Finds the duration of recorded bytes by giving them to a new player from the registry's player
 * service. The player is released whether or not reading succeeds.
 */
#include "lorvo_native_tools/audio_recorder/media_data_reader.h"

#include "platform/audio/audio_player.h"

#include "engine/service_registry.h"

#include <stdexcept>

namespace lorvo_native_tools {

std::string MediaDataReader::mimeType(lorvo_db::RecordingFileType fileType) {
  return lorvo_db::mimeType(fileType).toStdString();
}

QCoro::Task<lorvo_db::Duration>
MediaDataReader::getMediaDurationFromBytes(lorvo_db::RecordingFileType fileType, QByteArray bytes) {
  auto players = engine::ServiceRegistry::global().find<platform::AudioPlayerPlatform>();
  if (!players) {
    throw std::logic_error("No audio player service is installed");
  }
  std::shared_ptr<platform::AudioPlayer> player = players->createPlayer();
  std::optional<platform::MediaDuration> duration;
  std::exception_ptr failure;
  // The exception is stored rather than handled in the catch, because C++ does not allow co_await
  // inside a handler. This lets the player's release still be awaited.
  try {
    auto reading = player->setSourceBytes(std::move(bytes), mimeType(fileType));
    duration = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  auto releasing = player->dispose();
  co_await std::move(releasing);
  // The read failure is rethrown only after the release has finished.
  if (failure) {
    std::rethrow_exception(failure);
  }
  // A successful read that yields no duration is also turned into an AudioError.
  if (!duration) {
    throw platform::AudioError("The player reports no duration for the recording");
  }
  lorvo_db::Duration result = *duration;
  co_return result;
}

} // namespace lorvo_native_tools
