#include "lorvo_db/recording_file_type.h"

#include <array>

namespace lorvo_db {

namespace {

struct TypeInfo {
  RecordingFileType type;
  const char *name;
  const char *extension;
};

constexpr std::array<TypeInfo, 3> kTypes{{
    {RecordingFileType::wav, "wav", "wav"},
    {RecordingFileType::aacLc, "aacLc", "m4a"},
    {RecordingFileType::flac, "flac", "flac"},
}};

const TypeInfo &infoOf(RecordingFileType type) {
  return kTypes.at(static_cast<std::size_t>(type));
}

} // namespace

QString recordingFileTypeName(RecordingFileType type) {
  return QString::fromLatin1(infoOf(type).name);
}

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

} // namespace lorvo_db
