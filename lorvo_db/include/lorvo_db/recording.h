#pragma once

#include "lorvo_db/duration_converter.h"
#include "lorvo_db/recording_file_reference.h"
#include "lorvo_db/recording_file_type.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_db/recording_status.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace lorvo_db {

// One row of the table "recordings": a dictation of the current application session.
struct Recording {
  RecordingId id;
  CloudRecordingId cloudRecordingId;
  AppSessionId sessionId;
  QString model;
  QString generatedText;
  std::optional<QString> editedText;
  RecordingStatus status = RecordingStatus::waiting;
  RecordingFileType fileType = RecordingFileType::aacLc;
  Duration duration{0};
  QDateTime createdAt;
  QDateTime updatedAt;

  // "Recording(id: ..., cloudRecordingId: ..., ..., updatedAt: ...)", every field in column order.
  QString toString() const;
  // The column names as keys in column order; times as milliseconds since the Unix epoch.
  nlohmann::ordered_json toJson() const;

  bool operator==(const Recording &) const = default;
};

struct RecordingExtension {
  // The audio file of `recording`: its id and file type.
  static RecordingFileReference fileReference(const Recording &recording);
};

} // namespace lorvo_db
