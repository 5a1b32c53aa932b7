/*
 * Runs the operations on the recordings table. Each one builds its SQL and values on the calling
 * side and hands a closure to the shared DatabaseConnection's read or write; writes are tagged
 * with kRecordingsTable. A partial row (RecordingsTableCompanion) becomes a list of column names
 * and values through presentColumns, so that only the fields that are set are written. Rows are
 * read back through readRecording. The watched queries either rerun the lookup by id or follow the
 * list through a RecordingListFollower.
 */
#include "lorvo_db/recordings_dao.h"

#include "lorvo_db/column_converters.h"
#include "lorvo_db/sqlite_statement.h"

#include "recording_list_follower.h"
#include "recording_rows.h"

#include "runtime/clock.h"

#include <QStringList>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace lorvo_db {

namespace {

// The table set that is passed with every write and every watch, naming the table that the change
// touches.
const TableSet kRecordingsTable{"recordings"};

std::string text(const QString &value) {
  return value.toStdString();
}

// The row with the given id, if any; shared by the one-shot read and the watched one.
std::optional<Recording> selectRecordingById(SqliteConnection &db, const std::string &key) {
  auto statement = db.prepare(std::string("SELECT ") + kRecordingColumns + " FROM recordings WHERE id = ?");
  statement.bind(1, key);
  // Each call gets a new LocalTimes; with at most one row there is no cached offset to reuse.
  LocalTimes times;
  if (!statement.step()) {
    return std::nullopt;
  }
  return readRecording(statement, times);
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
  // editedText has two levels. When the outer one is absent, the column is left out. When the
  // inner one is empty, NULL is written, which clears the edited text.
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
    // Times are stored as whole seconds since the epoch, so milliseconds are dropped here.
    columns.emplace_back("created_at", c.createdAt->toSecsSinceEpoch());
  }
  if (c.updatedAt) {
    columns.emplace_back("updated_at", c.updatedAt->toSecsSinceEpoch());
  }
  return columns;
}

// Checks the columns that a new row must bring. The id may be left out because insertRecording
// generates one. All missing names are collected into one message, for example "a new recording
// needs the column(s) model, duration".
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

// Returns a reference into companion, so the result stays valid only while companion lives;
// operation is used only to name the action in the error message.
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
  // An id given by the caller is used; without one, a newly generated id is used.
  const RecordingId id = companion.id.value_or(RecordingId::generate());
  std::vector<std::pair<const char *, SqlValue>> columns = presentColumns(companion);
  // The id is put first and rowid last, around the columns that presentColumns returned.
  columns.insert(columns.begin(), {"id", RecordingIdConverter::toSql(id)});
  if (companion.rowid) {
    columns.emplace_back("rowid", *companion.rowid);
  }
  std::string names;
  std::string placeholders;
  std::vector<SqlValue> values;
  // Names, placeholders and values are built in step, so each ? binds the value of its column;
  // three columns give "id, model, status" and "?, ?, ?".
  for (auto &[name, value] : columns) {
    names += (names.empty() ? "" : ", ") + std::string(name);
    placeholders += placeholders.empty() ? "?" : ", ?";
    values.push_back(std::move(value));
  }
  // RETURNING hands back the row as stored, including the values that the schema filled in, so the
  // caller sees the same columns that a later read would give.
  const std::string sql =
      "INSERT INTO recordings (" + names + ") VALUES (" + placeholders + ") RETURNING " + kRecordingColumns;
  // sql and values are captured by copy because the closure runs later, inside the connection's
  // write.
  auto call = connection_->write(kRecordingsTable, [sql, values](SqliteConnection &db) {
    auto statement = db.prepare(sql);
    statement.bindAll(values);
    if (!statement.step()) {
      throw std::runtime_error("the insert returned no row");
    }
    LocalTimes times;
    Recording stored = readRecording(statement, times);
    // After the returned row has been read, the statement is stepped on until done, so that it is
    // complete before it is finalised.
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
  // The session id is converted here, so that the factory captures only a plain value.
  std::optional<std::int64_t> sessionKey;
  if (sessionId) {
    sessionKey = AppSessionIdConverter::toSql(*sessionId);
  }
  // The factory builds a new RecordingListFollower each time it is called, each with the same
  // session key.
  return WatchedQuery<std::vector<Recording>>::following(
      connection_, kRecordingsTable,
      [sessionKey]() -> WatchedQuery<std::vector<Recording>>::FollowingQuery {
        return RecordingListFollower(sessionKey);
      });
}

QCoro::Task<> RecordingsDao::updateRecording(RecordingsTableCompanion companion) {
  // id refers into companion; resetting companion.updatedAt below leaves it unchanged.
  const RecordingId &id = requireId(companion, "updating a recording");
  // The current wall time from the runtime clock, as whole seconds since the epoch.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       runtime::Clock::current().wallNow().time_since_epoch())
                       .count();
  // Any updatedAt from the caller is dropped; updated_at is always set to now and appended last.
  companion.updatedAt.reset();
  std::string assignments;
  std::vector<SqlValue> values;
  for (auto &[name, value] : presentColumns(companion)) {
    assignments += std::string(name) + " = ?, ";
    values.push_back(std::move(value));
  }
  // Values are bound in this order: the set columns, then now, then the id for WHERE. A companion
  // with only model set gives "model = ?, updated_at = ?" and the values [model, now, id].
  assignments += "updated_at = ?";
  values.emplace_back(static_cast<std::int64_t>(now));
  values.emplace_back(RecordingIdConverter::toSql(id));
  const std::string sql = "UPDATE recordings SET " + assignments + " WHERE id = ?";
  auto call = connection_->write(kRecordingsTable,
                                 [sql, values, id = id.id.toStdString()](SqliteConnection &db) {
                                   auto statement = db.prepare(sql);
                                   statement.bindAll(values);
                                   statement.run();
                                   // changes() counts the rows that the last statement changed;
                                   // zero means that no row has this id.
                                   if (db.changes() == 0) {
                                     throw RecordingNotFoundError(id);
                                   }
                                 });
  co_await std::move(call);
}

QCoro::Task<> RecordingsDao::deleteRecording(RecordingsTableCompanion companion) {
  // Deleting an id that has no row is not an error, unlike updating one.
  const std::string key = RecordingIdConverter::toSql(requireId(companion, "deleting a recording"));
  auto call = connection_->write(kRecordingsTable, [key](SqliteConnection &db) {
    auto statement = db.prepare("DELETE FROM recordings WHERE id = ?");
    statement.bind(1, key);
    statement.run();
  });
  co_await std::move(call);
}

QCoro::Task<> RecordingsDao::deleteAllRecordings() {
  // Removes every row in one statement, written under the same table set as the other writes.
  auto call = connection_->write(
      kRecordingsTable, [](SqliteConnection &db) { db.execute("DELETE FROM recordings"); });
  co_await std::move(call);
}

} // namespace lorvo_db
