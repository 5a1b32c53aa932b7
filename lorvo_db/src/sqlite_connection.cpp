#include "lorvo_db/sqlite_connection.h"

#include "lorvo_db/sqlite_error.h"

#include <sqlite3.h>

#include <utility>

namespace lorvo_db {

SqliteConnection SqliteConnection::open(const std::string &path) {
  sqlite3 *db = nullptr;
  // NOMUTEX: the connection is only ever used by the worker thread that owns it.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw SqliteError(rc, message);
  }
  sqlite3_extended_result_codes(db, 1);
  // A second connection to the same file (another core, another program) waits for the first
  // to finish its write instead of failing at once.
  sqlite3_busy_timeout(db, kSqliteBusyTimeoutMilliseconds);
  return SqliteConnection(db);
}

SqliteConnection::~SqliteConnection() {
  sqlite3_close_v2(db_);
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void SqliteConnection::execute(std::string_view sql) {
  // Through prepare/step rather than sqlite3_exec, so that one call runs exactly one statement.
  prepare(sql).run();
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) {
  return SqliteStatement(db_, sql);
}

std::int64_t SqliteConnection::lastInsertRowId() const {
  return sqlite3_last_insert_rowid(db_);
}

int SqliteConnection::changes() const {
  return sqlite3_changes(db_);
}

std::string SqliteConnection::fileName() const {
  const char *name = sqlite3_db_filename(db_, "main");
  return name != nullptr ? name : "";
}

SqliteTransaction::SqliteTransaction(SqliteConnection &connection) : connection_(connection) {
  connection_.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  if (!done_) {
    try {
      connection_.execute("ROLLBACK");
    } catch (const SqliteError &) {
      // The failed statement may already have ended the transaction.
    }
  }
}

void SqliteTransaction::commit() {
  connection_.execute("COMMIT");
  done_ = true;
}

} // namespace lorvo_db
