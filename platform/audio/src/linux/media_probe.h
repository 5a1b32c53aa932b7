#pragma once

#include "platform/audio/audio_types.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace platform::audio_detail {

// What libavformat reads from a media file without decoding it.
struct MediaInfo {
  std::optional<MediaDuration> duration;
  std::string codec;   // "aac", "pcm_s16le", "flac", ...
  std::string profile; // "LC" for AAC-LC, empty when the codec has none
  int sampleRate = 0;
  int channels = 0;
};

// Reads `bytes` as a media file. Throws AudioError for empty data and for data that is not a
// readable audio file. Blocks: call it off the main thread.
MediaInfo probeMedia(const QByteArray &bytes);

} // namespace platform::audio_detail
