#pragma once

#include "lorvo_db/duration_converter.h"
#include "lorvo_db/recording_file_type.h"

#include <QByteArray>
#include <QCoroTask>

#include <string>

namespace lorvo_native_tools {

// Finds the playing time of recorded bytes with a player of the player service, without playing
// anything. Main thread.
class MediaDataReader {
public:
  // "audio/wav", "audio/aac" or "audio/flac".
  static std::string mimeType(lorvo_db::RecordingFileType fileType);

  // A new player takes the bytes as its source; its duration is returned and the player released.
  // Fails (platform::AudioError) when the player cannot read the bytes or reports no duration.
  static QCoro::Task<lorvo_db::Duration>
  getMediaDurationFromBytes(lorvo_db::RecordingFileType fileType, QByteArray bytes);
};

} // namespace lorvo_native_tools
