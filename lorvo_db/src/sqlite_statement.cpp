/*
 * Wraps one prepared sqlite3 statement. The constructor compiles it, bind and bindAll set
 * parameters, step moves from row to row, and the column readers read the current row. Ownership
 * is move-only and the destructor finalises the statement. Each error becomes a SqliteError that
 * carries the connection's message.
 */
#include "lorvo_db/sqlite_statement.h"

#include "lorvo_db/sqlite_error.h"

#include <sqlite3.h>

#include <utility>

namespace lorvo_db {

namespace {

[[noreturn]] void fail(sqlite3 *db, int code) {
  // Uses the connection's message when there is a connection, and otherwise the generic text for
  // the code.
  throw SqliteError(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, std::string_view sql) : db_(db) {
  const char *tail = nullptr;
  // Only the first statement in sql is compiled; tail is not looked at, so any text after the
  // first statement is never run.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
  if (rc != SQLITE_OK) {
    fail(db_, rc);
  }
  // SQL made only of whitespace or comments compiles with SQLITE_OK but gives no statement; that
  // case is turned into an error here.
  if (stmt_ == nullptr) {
    throw SqliteError(SQLITE_MISUSE, "empty SQL statement");
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(stmt_);
}

// The moved-from object is left holding null, and finalising a null statement does nothing.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

void SqliteStatement::bind(int index, const SqlValue &value) {
  int rc = SQLITE_OK;
  // Maps each alternative of SqlValue onto the matching sqlite3_bind_* call: monostate to NULL,
  // int64, double, and otherwise text.
  if (std::holds_alternative<std::monostate>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (const auto *integer = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *integer);
  } else if (const auto *real = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *real);
  } else {
    const auto &text = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away right after the bind.
    rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) {
    fail(db_, rc);
  }
}

void SqliteStatement::bindAll(const std::vector<SqlValue> &values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so values[0] binds to the first ?.
    bind(static_cast<int>(i) + 1, values[i]);
  }
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  // Reset so that the statement can be finalised cleanly; report the step's own error.
  const std::string message = sqlite3_errmsg(db_);
  // The message is read before the reset, so that it describes the failed step.
  sqlite3_reset(stmt_);
  throw SqliteError(rc, message);
}

void SqliteStatement::run() {
  // Steps to the end and discards any rows; a failing step throws out of the loop.
  while (step()) {
  }
}

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  // Clearing the bindings as well means that a rerun starts with every parameter set to NULL.
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const {
  return sqlite3_column_count(stmt_);
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::text(int column) const {
  // A NULL column gives an empty string here, so text cannot tell NULL from ""; optionalText is
  // the form that can. The byte count is taken after sqlite3_column_text, so that it matches the
  // UTF-8 text.
  const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> SqliteStatement::optionalText(int column) const {
  if (isNull(column)) {
    return std::nullopt;
  }
  return text(column);
}

} // namespace lorvo_db
