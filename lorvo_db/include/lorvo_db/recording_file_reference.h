#pragma once

#include "lorvo_db/recording_file_type.h"
#include "lorvo_db/recording_id.h"

#include <QString>

#include <functional>

namespace lorvo_db {

// The audio file of one recording: its id and its format.
struct RecordingFileReference {
  RecordingId recordingId;
  RecordingFileType fileType = RecordingFileType::aacLc;

  // "recordings/<id>.<extension>", relative to the recording file store's base folder.
  QString relativePath() const;

  bool operator==(const RecordingFileReference &) const = default;
};

} // namespace lorvo_db

template <> struct std::hash<lorvo_db::RecordingFileReference> {
  std::size_t operator()(const lorvo_db::RecordingFileReference &value) const noexcept {
    const std::size_t idHash = std::hash<lorvo_db::RecordingId>{}(value.recordingId);
    const std::size_t typeHash = std::hash<int>{}(static_cast<int>(value.fileType));
    return idHash ^ (typeHash + 0x9e3779b97f4a7c15ULL + (idHash << 6) + (idHash >> 2));
  }
};
