#pragma once

// Text forms of field values, shared by the text forms of rows and partial rows.

#include "lorvo_db/duration_converter.h"
#include "lorvo_db/recording_file_type.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_db/recording_status.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace lorvo_db::text_forms {

inline QString of(const QString &text) {
  return text;
}
inline QString of(const RecordingId &value) {
  return value.id;
}
inline QString of(const CloudRecordingId &value) {
  return value.cloudRecordingId;
}
inline QString of(const AppSessionId &value) {
  return value.toString();
}
inline QString of(RecordingStatus value) {
  return toString(value);
}
inline QString of(RecordingFileType value) {
  return toString(value);
}
inline QString of(Duration value) {
  return formatDuration(value);
}
inline QString of(std::int64_t value) {
  return QString::number(value);
}
inline QString of(const QDateTime &value) {
  return value.toString(Qt::ISODateWithMs);
}

template <typename T> QString of(const std::optional<T> &value) {
  return value ? of(*value) : QStringLiteral("null");
}

// "absent" for a column that a partial row leaves out.
template <typename T> QString ofPresent(const std::optional<T> &value) {
  return value ? of(*value) : QStringLiteral("absent");
}

// "<type>(name: value, name: value)"
inline QString record(const QString &type, const QList<std::pair<QString, QString>> &fields) {
  QStringList parts;
  for (const auto &[name, value] : fields) {
    parts << name + QStringLiteral(": ") + value;
  }
  return type + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace lorvo_db::text_forms
