#include "lorvo_db/recordings_dao.h"

#include "lorvo_db/column_converters.h"
#include "lorvo_db/sqlite_statement.h"

#include "zorpa_utils/clock.h"

#include <QStringList>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace lorvo_db {

namespace {

const TableSet kRecordingsTable{"recordings"};

constexpr const char *kColumns = "id, cloud_recording_id, session_id, model, generated_text, "
                                 "edited_text, status, file_type, duration, created_at, updated_at";

std::string text(const QString &value) {
  return value.toStdString();
}

QString qtext(const std::string &value) {
  return QString::fromStdString(value);
}

// Stored seconds as local date-times. Asking the system for the local offset of every value is
// slow (a watched list converts two times per row on every change), so the offset is looked up
// once per hour of stored time and reused when it is the same at both ends of that hour.
class LocalTimes {
public:
  QDateTime at(std::int64_t seconds) {
    const std::int64_t hour = seconds - seconds % 3600 - (seconds % 3600 < 0 ? 3600 : 0);
    if (hour != hour_) {
      hour_ = hour;
      const int start = QDateTime::fromSecsSinceEpoch(hour).offsetFromUtc();
      const int end = QDateTime::fromSecsSinceEpoch(hour + 3599).offsetFromUtc();
      offset_ = start == end ? std::optional<int>(start) : std::nullopt;
    }
    if (!offset_) {
      return QDateTime::fromSecsSinceEpoch(seconds); // the offset changes within this hour
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, *offset_);
  }

private:
  std::int64_t hour_ = std::numeric_limits<std::int64_t>::min();
  std::optional<int> offset_;
};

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
  recording.createdAt = times.at(row.int64(9));
  recording.updatedAt = times.at(row.int64(10));
  return recording;
}

// The row with the given id, if any; shared by the one-shot read and the watched one.
std::optional<Recording> selectRecordingById(SqliteConnection &db, const std::string &key) {
  auto statement = db.prepare(std::string("SELECT ") + kColumns + " FROM recordings WHERE id = ?");
  statement.bind(1, key);
  LocalTimes times;
  if (!statement.step()) {
    return std::nullopt;
  }
  return readRecording(statement, times);
}

std::vector<Recording> readRecordings(SqliteStatement &statement) {
  std::vector<Recording> rows;
  LocalTimes times;
  while (statement.step()) {
    rows.push_back(readRecording(statement, times));
  }
  return rows;
}

// The present columns of `companion`, with their values, in column order. The id and the rowid
// are left to the caller, which uses them as key or insert value.
std::vector<std::pair<const char *, SqlValue>> presentColumns(const RecordingsTableCompanion &c) {
  std::vector<std::pair<const char *, SqlValue>> columns;
  if (c.cloudRecordingId) {
    columns.emplace_back("cloud_recording_id",
                         CloudRecordingIdConverter::toSql(*c.cloudRecordingId));
  }
  if (c.sessionId) {
    columns.emplace_back("session_id", AppSessionIdConverter::toSql(*c.sessionId));
  }
  if (c.model) {
    columns.emplace_back("model", text(*c.model));
  }
  if (c.generatedText) {
    columns.emplace_back("generated_text", text(*c.generatedText));
  }
  if (c.editedText) {
    columns.emplace_back("edited_text",
                         *c.editedText ? SqlValue(text(**c.editedText)) : SqlValue());
  }
  if (c.status) {
    columns.emplace_back("status", text(recordingStatusName(*c.status)));
  }
  if (c.fileType) {
    columns.emplace_back("file_type", text(recordingFileTypeName(*c.fileType)));
  }
  if (c.duration) {
    columns.emplace_back("duration", DurationConverter::toMilliseconds(*c.duration));
  }
  if (c.createdAt) {
    columns.emplace_back("created_at", c.createdAt->toSecsSinceEpoch());
  }
  if (c.updatedAt) {
    columns.emplace_back("updated_at", c.updatedAt->toSecsSinceEpoch());
  }
  return columns;
}

void requireInsertColumns(const RecordingsTableCompanion &c) {
  QStringList missing;
  const std::pair<bool, const char *> required[] = {
      {c.cloudRecordingId.has_value(), "cloud_recording_id"},
      {c.sessionId.has_value(), "session_id"},
      {c.model.has_value(), "model"},
      {c.generatedText.has_value(), "generated_text"},
      {c.status.has_value(), "status"},
      {c.fileType.has_value(), "file_type"},
      {c.duration.has_value(), "duration"},
  };
  for (const auto &[present, column] : required) {
    if (!present) {
      missing << QString::fromLatin1(column);
    }
  }
  if (!missing.isEmpty()) {
    throw std::invalid_argument("a new recording needs the column(s) " +
                                missing.join(QStringLiteral(", ")).toStdString());
  }
}

const RecordingId &requireId(const RecordingsTableCompanion &companion, const char *operation) {
  if (!companion.id) {
    throw std::invalid_argument(std::string(operation) + " needs the recording id");
  }
  return *companion.id;
}

} // namespace

RecordingsDao::RecordingsDao(std::shared_ptr<DatabaseConnection> connection)
    : connection_(std::move(connection)) {}

QCoro::Task<Recording> RecordingsDao::insertRecording(RecordingsTableCompanion companion) {
  requireInsertColumns(companion);
  const RecordingId id = companion.id.value_or(RecordingId::generate());
  std::vector<std::pair<const char *, SqlValue>> columns = presentColumns(companion);
  columns.insert(columns.begin(), {"id", RecordingIdConverter::toSql(id)});
  if (companion.rowid) {
    columns.emplace_back("rowid", *companion.rowid);
  }
  std::string names;
  std::string placeholders;
  std::vector<SqlValue> values;
  for (auto &[name, value] : columns) {
    names += (names.empty() ? "" : ", ") + std::string(name);
    placeholders += placeholders.empty() ? "?" : ", ?";
    values.push_back(std::move(value));
  }
  const std::string sql =
      "INSERT INTO recordings (" + names + ") VALUES (" + placeholders + ") RETURNING " + kColumns;
  auto call = connection_->write(kRecordingsTable, [sql, values](SqliteConnection &db) {
    auto statement = db.prepare(sql);
    statement.bindAll(values);
    if (!statement.step()) {
      throw std::runtime_error("the insert returned no row");
    }
    LocalTimes times;
    Recording stored = readRecording(statement, times);
    statement.run();
    return stored;
  });
  co_return co_await std::move(call);
}

QCoro::Task<std::optional<Recording>> RecordingsDao::getRecording(RecordingId id) {
  auto call = connection_->read([key = RecordingIdConverter::toSql(id)](SqliteConnection &db) {
    return selectRecordingById(db, key);
  });
  co_return co_await std::move(call);
}

WatchedQuery<std::optional<Recording>> RecordingsDao::streamRecording(RecordingId id) {
  return {connection_, kRecordingsTable,
          [key = RecordingIdConverter::toSql(id)](SqliteConnection &db) {
            return selectRecordingById(db, key);
          }};
}

WatchedQuery<std::vector<Recording>>
RecordingsDao::streamRecordings(std::optional<AppSessionId> sessionId) {
  // rowid breaks ties of created_at (whole seconds): it grows with every insert.
  if (sessionId) {
    return {connection_, kRecordingsTable,
            [key = AppSessionIdConverter::toSql(*sessionId)](SqliteConnection &db) {
              auto statement = db.prepare(std::string("SELECT ") + kColumns +
                                          " FROM recordings WHERE session_id = ?"
                                          " ORDER BY created_at ASC, rowid ASC");
              statement.bind(1, key);
              return readRecordings(statement);
            }};
  }
  return {connection_, kRecordingsTable, [](SqliteConnection &db) {
            auto statement = db.prepare(std::string("SELECT ") + kColumns +
                                        " FROM recordings ORDER BY created_at ASC, rowid ASC");
            return readRecordings(statement);
          }};
}

QCoro::Task<> RecordingsDao::updateRecording(RecordingsTableCompanion companion) {
  const RecordingId &id = requireId(companion, "updating a recording");
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       zorpa_utils::Clock::current().wallNow().time_since_epoch())
                       .count();
  companion.updatedAt.reset();
  std::string assignments;
  std::vector<SqlValue> values;
  for (auto &[name, value] : presentColumns(companion)) {
    assignments += std::string(name) + " = ?, ";
    values.push_back(std::move(value));
  }
  assignments += "updated_at = ?";
  values.emplace_back(static_cast<std::int64_t>(now));
  values.emplace_back(RecordingIdConverter::toSql(id));
  const std::string sql = "UPDATE recordings SET " + assignments + " WHERE id = ?";
  auto call = connection_->write(kRecordingsTable,
                                 [sql, values, id = id.id.toStdString()](SqliteConnection &db) {
                                   auto statement = db.prepare(sql);
                                   statement.bindAll(values);
                                   statement.run();
                                   if (db.changes() == 0) {
                                     throw RecordingNotFoundError(id);
                                   }
                                 });
  co_await std::move(call);
}

QCoro::Task<> RecordingsDao::deleteRecording(RecordingsTableCompanion companion) {
  const std::string key = RecordingIdConverter::toSql(requireId(companion, "deleting a recording"));
  auto call = connection_->write(kRecordingsTable, [key](SqliteConnection &db) {
    auto statement = db.prepare("DELETE FROM recordings WHERE id = ?");
    statement.bind(1, key);
    statement.run();
  });
  co_await std::move(call);
}

QCoro::Task<> RecordingsDao::deleteAllRecordings() {
  auto call = connection_->write(
      kRecordingsTable, [](SqliteConnection &db) { db.execute("DELETE FROM recordings"); });
  co_await std::move(call);
}

} // namespace lorvo_db
