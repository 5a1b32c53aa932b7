/*
 * Maps RecordingStatus to and from its stored names by position in one table, so the enum's
 * numeric values must follow the order waiting, submitted, cancelled.
 */
#include "lorvo_db/recording_status.h"

#include <array>

namespace lorvo_db {

namespace {

constexpr std::array<const char *, 3> kNames{"waiting", "submitted", "cancelled"};

} // namespace

QString recordingStatusName(RecordingStatus status) {
  // at() throws std::out_of_range for a value past the table instead of reading beyond it.
  return QString::fromLatin1(kNames.at(static_cast<std::size_t>(status)));
}

// The match is exact and case-sensitive; any other name gives nullopt.
std::optional<RecordingStatus> recordingStatusFromName(const QString &name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (name == QLatin1String(kNames[i])) {
      return static_cast<RecordingStatus>(i);
    }
  }
  return std::nullopt;
}

QString toString(RecordingStatus status) {
  return QStringLiteral("RecordingStatus.") + recordingStatusName(status);
}

} // namespace lorvo_db
