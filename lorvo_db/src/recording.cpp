/*
 * Renders a Recording as debug text through text_forms and as JSON with snake_case keys, and gives
 * the reference that names its audio file.
 */
#include "lorvo_db/recording.h"

#include "text_forms.h"

namespace lorvo_db {

QString Recording::toString() const {
  using namespace text_forms;
  return record(QStringLiteral("Recording"),
                {
                    {QStringLiteral("id"), of(id)},
                    {QStringLiteral("cloudRecordingId"), of(cloudRecordingId)},
                    {QStringLiteral("sessionId"), of(sessionId)},
                    {QStringLiteral("model"), of(model)},
                    {QStringLiteral("generatedText"), of(generatedText)},
                    {QStringLiteral("editedText"), of(editedText)},
                    {QStringLiteral("status"), of(status)},
                    {QStringLiteral("fileType"), of(fileType)},
                    {QStringLiteral("duration"), of(duration)},
                    {QStringLiteral("createdAt"), of(createdAt)},
                    {QStringLiteral("updatedAt"), of(updatedAt)},
                });
}

nlohmann::ordered_json Recording::toJson() const {
  // ordered_json keeps the keys in the order they are set, so the output lists the fields in the
  // order below.
  nlohmann::ordered_json json;
  json["id"] = id.id.toStdString();
  json["cloud_recording_id"] = cloudRecordingId.cloudRecordingId.toStdString();
  json["session_id"] = sessionId.id;
  json["model"] = model.toStdString();
  json["generated_text"] = generatedText.toStdString();
  // With no edited text the key is still written, holding JSON null.
  json["edited_text"] = editedText ? nlohmann::ordered_json(editedText->toStdString()) : nullptr;
  json["status"] = recordingStatusName(status).toStdString();
  json["file_type"] = recordingFileTypeName(fileType).toStdString();
  // The duration is truncated to whole milliseconds, and both times are milliseconds since the
  // Unix epoch.
  json["duration"] = DurationConverter::toMilliseconds(duration);
  json["created_at"] = createdAt.toMSecsSinceEpoch();
  json["updated_at"] = updatedAt.toMSecsSinceEpoch();
  return json;
}

// Only the id and the file type are needed to name the recording's file.
RecordingFileReference RecordingExtension::fileReference(const Recording &recording) {
  return {recording.id, recording.fileType};
}

} // namespace lorvo_db
