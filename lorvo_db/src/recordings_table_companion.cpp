/*
 * Builds partial rows of the recordings table. insert fills every column that a new recording
 * needs and starts the status at waiting. copyWith copies the row and replaces only updatedAt.
 * toString prints every field, with "absent" for those that are not set.
 */
#include "lorvo_db/recordings_table_companion.h"

#include "text_forms.h"

namespace lorvo_db {

RecordingsTableCompanion
RecordingsTableCompanion::insert(CloudRecordingId cloudRecordingId, AppSessionId sessionId,
                                 QString model, QString generatedText, RecordingFileType fileType,
                                 Duration duration, std::optional<RecordingId> id) {
  RecordingsTableCompanion companion;
  // The id may stay empty; insertRecording then generates one.
  companion.id = std::move(id);
  companion.cloudRecordingId = std::move(cloudRecordingId);
  companion.sessionId = sessionId;
  companion.model = std::move(model);
  companion.generatedText = std::move(generatedText);
  // A new recording always starts as waiting; the other statuses are set only by later updates.
  companion.status = RecordingStatus::waiting;
  companion.fileType = fileType;
  companion.duration = duration;
  return companion;
}

RecordingsTableCompanion
RecordingsTableCompanion::copyWith(std::optional<QDateTime> updatedAt) const {
  RecordingsTableCompanion copy = *this;
  // Passing nullopt clears updatedAt instead of keeping the old value.
  copy.updatedAt = std::move(updatedAt);
  return copy;
}

QString RecordingsTableCompanion::toString() const {
  using namespace text_forms;
  return record(
      QStringLiteral("RecordingsTableCompanion"),
      {
          {QStringLiteral("id"), ofPresent(id)},
          {QStringLiteral("cloudRecordingId"), ofPresent(cloudRecordingId)},
          {QStringLiteral("sessionId"), ofPresent(sessionId)},
          {QStringLiteral("model"), ofPresent(model)},
          {QStringLiteral("generatedText"), ofPresent(generatedText)},
          {QStringLiteral("editedText"), editedText ? of(*editedText) : QStringLiteral("absent")},
          {QStringLiteral("status"), ofPresent(status)},
          {QStringLiteral("fileType"), ofPresent(fileType)},
          {QStringLiteral("duration"), ofPresent(duration)},
          {QStringLiteral("createdAt"), ofPresent(createdAt)},
          {QStringLiteral("updatedAt"), ofPresent(updatedAt)},
          {QStringLiteral("rowid"), ofPresent(rowid)},
      });
}

} // namespace lorvo_db
