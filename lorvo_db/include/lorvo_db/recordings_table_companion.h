#pragma once

#include "lorvo_db/duration_converter.h"
#include "lorvo_db/recording_file_type.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_db/recording_status.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace lorvo_db {

// A partial row of "recordings": every column is present or absent; only present columns are
// written. `editedText` may be present with no text (the column is set to NULL).
struct RecordingsTableCompanion {
  std::optional<RecordingId> id{};
  std::optional<CloudRecordingId> cloudRecordingId{};
  std::optional<AppSessionId> sessionId{};
  std::optional<QString> model{};
  std::optional<QString> generatedText{};
  std::optional<std::optional<QString>> editedText{};
  std::optional<RecordingStatus> status{};
  std::optional<RecordingFileType> fileType{};
  std::optional<Duration> duration{};
  std::optional<QDateTime> createdAt{};
  std::optional<QDateTime> updatedAt{};
  std::optional<std::int64_t> rowid{};

  // The partial row of a new recording: status waiting; edited text and both times absent, so
  // that the column defaults apply; the id only when given.
  static RecordingsTableCompanion insert(CloudRecordingId cloudRecordingId, AppSessionId sessionId,
                                         QString model, QString generatedText,
                                         RecordingFileType fileType, Duration duration,
                                         std::optional<RecordingId> id = std::nullopt);

  // The same partial row with `updatedAt` replaced.
  RecordingsTableCompanion copyWith(std::optional<QDateTime> updatedAt) const;

  // "RecordingsTableCompanion(id: ..., ..., updatedAt: ..., rowid: ...)"
  QString toString() const;

  bool operator==(const RecordingsTableCompanion &) const = default;
};

} // namespace lorvo_db
