/*
 * Keeps each recording file type's stored name, file extension and MIME type in one table that is
 * indexed by the enum's value and searched by name.
 */
#include "lorvo_db/recording_file_type.h"

#include <array>

namespace lorvo_db {

namespace {

struct TypeInfo {
  RecordingFileType type;
  const char *name;
  const char *extension;
  const char *mimeType;
};

// The rows must stay in enum order because infoOf indexes by the enum value; aacLc is named
// "aacLc" but its files end in "m4a".
constexpr std::array<TypeInfo, 3> kTypes{{
    {RecordingFileType::wav, "wav", "wav", "audio/wav"},
    {RecordingFileType::aacLc, "aacLc", "m4a", "audio/aac"},
    {RecordingFileType::flac, "flac", "flac", "audio/flac"},
}};

const TypeInfo &infoOf(RecordingFileType type) {
  return kTypes.at(static_cast<std::size_t>(type));
}

} // namespace

QString recordingFileTypeName(RecordingFileType type) {
  return QString::fromLatin1(infoOf(type).name);
}

// The match is exact and case-sensitive; an unknown name gives nullopt.
std::optional<RecordingFileType> recordingFileTypeFromName(const QString &name) {
  for (const auto &info : kTypes) {
    if (name == QLatin1String(info.name)) {
      return info.type;
    }
  }
  return std::nullopt;
}

QString toString(RecordingFileType type) {
  return QStringLiteral("RecordingFileType.") + recordingFileTypeName(type);
}

QString fileExtension(RecordingFileType type) {
  return QString::fromLatin1(infoOf(type).extension);
}

QString mimeType(RecordingFileType type) {
  return QString::fromLatin1(infoOf(type).mimeType);
}

} // namespace lorvo_db
