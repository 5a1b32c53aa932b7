/*
 * Turns the current row of a statement over the columns of kRecordingColumns into a Recording,
 * converting ids, durations and stored enum names along the way. Stored seconds become local
 * date-times through a LocalTimes that the caller keeps across rows, so that rows read together
 * can share one offset lookup. readRecording expects the statement to be stepped onto a row
 * already, and it throws when a stored status or file type name is not known to its enum.
 */
#include "recording_rows.h"

#include "lorvo_db/column_converters.h"

#include <stdexcept>
#include <string>

namespace lorvo_db {

namespace {

QString qtext(const std::string &value) {
  return QString::fromStdString(value);
}

} // namespace

QDateTime LocalTimes::at(std::int64_t seconds) {
  // Floors to the start of the hour, for negative seconds too, because % keeps the sign of the
  // dividend: 7205 gives 7200, while -10 gives -10 - (-10) - 3600 = -3600.
  const std::int64_t hour = seconds - seconds % 3600 - (seconds % 3600 < 0 ? 3600 : 0);
  if (hour != hour_) {
    hour_ = hour;
    // The offsets at the first and last second of the hour are compared; if they differ, the
    // offset changes inside that hour and no cached offset is kept for it.
    const int start = QDateTime::fromSecsSinceEpoch(hour).offsetFromUtc();
    const int end = QDateTime::fromSecsSinceEpoch(hour + 3599).offsetFromUtc();
    offset_ = start == end ? std::optional<int>(start) : std::nullopt;
  }
  if (!offset_) {
    return QDateTime::fromSecsSinceEpoch(seconds); // the offset changes within this hour
  }
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, *offset_);
}

Recording readRecording(const SqliteStatement &row, LocalTimes &times) {
  Recording recording;
  recording.id = RecordingIdConverter::fromSql(row.text(0));
  recording.cloudRecordingId = CloudRecordingIdConverter::fromSql(row.text(1));
  recording.sessionId = AppSessionIdConverter::fromSql(row.int64(2));
  recording.model = qtext(row.text(3));
  recording.generatedText = qtext(row.text(4));
  if (auto edited = row.optionalText(5)) {
    recording.editedText = qtext(*edited);
  }
  const std::string status = row.text(6);
  const auto parsedStatus = recordingStatusFromName(qtext(status));
  if (!parsedStatus) {
    throw std::runtime_error("stored recording status \"" + status + "\" is not a status");
  }
  recording.status = *parsedStatus;
  const std::string fileType = row.text(7);
  const auto parsedType = recordingFileTypeFromName(qtext(fileType));
  if (!parsedType) {
    throw std::runtime_error("stored recording file type \"" + fileType + "\" is not a file type");
  }
  recording.fileType = *parsedType;
  recording.duration = DurationConverter::fromMilliseconds(row.int64(8));
  // Both times go through the same LocalTimes, so a created and an updated time in the same hour
  // cost one offset lookup.
  recording.createdAt = times.at(row.int64(kRecordingCreatedAtColumn));
  recording.updatedAt = times.at(row.int64(10));
  return recording;
}

} // namespace lorvo_db
