#pragma once

#include <QString>

#include <optional>

namespace lorvo_db {

// The audio format of a recording file, in its declared order.
enum class RecordingFileType { wav, aacLc, flac };

// The value name ("wav", "aacLc", "flac"): the form stored in the database and in JSON.
QString recordingFileTypeName(RecordingFileType type);
// The value whose name is `name`, or none.
std::optional<RecordingFileType> recordingFileTypeFromName(const QString &name);
// "RecordingFileType.<name>"
QString toString(RecordingFileType type);
// "wav", "m4a" or "flac".
QString fileExtension(RecordingFileType type);
// "audio/wav", "audio/aac" or "audio/flac": the type sent with the file and given to players.
QString mimeType(RecordingFileType type);

} // namespace lorvo_db
