#pragma once

// Reading rows of the table "recordings" into Recording values.

#include "lorvo_db/recording.h"
#include "lorvo_db/sqlite_statement.h"

#include <QDateTime>

#include <cstdint>
#include <limits>
#include <optional>

namespace lorvo_db {

// The columns readRecording expects, in this order, from column 0 of a statement.
inline constexpr const char *kRecordingColumns =
    "id, cloud_recording_id, session_id, model, generated_text, edited_text, status, file_type, "
    "duration, created_at, updated_at";
// The statement's column of created_at, as stored seconds.
inline constexpr int kRecordingCreatedAtColumn = 9;
// The number of columns in kRecordingColumns.
inline constexpr int kRecordingColumnCount = 11;

// Stored seconds as local date-times. Asking the system for the local offset of every value is
// slow (a watched list converts two times per row when it reads afresh), so the offset is looked
// up once per hour of stored time and reused when it is the same at both ends of that hour.
class LocalTimes {
public:
  QDateTime at(std::int64_t seconds);

private:
  std::int64_t hour_ = std::numeric_limits<std::int64_t>::min();
  std::optional<int> offset_;
};

// The row at the statement's current step. Throws on a status or file type that is not one.
Recording readRecording(const SqliteStatement &row, LocalTimes &times);

} // namespace lorvo_db
