#pragma once

#include <QString>

#include <optional>

namespace lorvo_db {

// Where a recording stands with training submission, in its declared order.
enum class RecordingStatus { waiting, submitted, cancelled };

// The value name ("waiting", "submitted", "cancelled"): the stored form.
QString recordingStatusName(RecordingStatus status);
std::optional<RecordingStatus> recordingStatusFromName(const QString &name);
// "RecordingStatus.<name>"
QString toString(RecordingStatus status);

} // namespace lorvo_db
