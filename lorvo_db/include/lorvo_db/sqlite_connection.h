#pragma once

#include "lorvo_db/sqlite_statement.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace lorvo_db {

// How long a statement waits for a lock that another connection holds before it fails with
// SQLITE_BUSY. The wait happens on the database worker, never on the main thread.
inline constexpr int kSqliteBusyTimeoutMilliseconds = 5000;

// One SQLite connection (RAII over sqlite3*). Not copyable. A connection is used by one thread
// at a time; the database worker owns it for its whole life.
class SqliteConnection {
public:
  // Opens (and creates, when missing) the database file at `path`; ":memory:" opens a private
  // in-memory database. A statement that meets a lock of another connection waits up to
  // kSqliteBusyTimeoutMilliseconds for it. Throws SqliteError.
  static SqliteConnection open(const std::string &path);

  SqliteConnection() = default;
  ~SqliteConnection();
  SqliteConnection(SqliteConnection &&other) noexcept;
  SqliteConnection &operator=(SqliteConnection &&other) noexcept;
  SqliteConnection(const SqliteConnection &) = delete;
  SqliteConnection &operator=(const SqliteConnection &) = delete;

  bool isOpen() const { return db_ != nullptr; }

  // Runs constant SQL text without parameters (schema statements, pragmas, BEGIN/COMMIT).
  void execute(std::string_view sql);
  SqliteStatement prepare(std::string_view sql);

  std::int64_t lastInsertRowId() const;
  int changes() const;
  // The file of the main database ("" for an in-memory database).
  std::string fileName() const;

  sqlite3 *handle() const { return db_; }

private:
  explicit SqliteConnection(sqlite3 *db) : db_(db) {}
  sqlite3 *db_ = nullptr;
};

// Runs a block in one transaction: commits when the block returns, rolls back when it throws.
class SqliteTransaction {
public:
  explicit SqliteTransaction(SqliteConnection &connection);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction &) = delete;
  SqliteTransaction &operator=(const SqliteTransaction &) = delete;

  void commit();

private:
  SqliteConnection &connection_;
  bool done_ = false;
};

} // namespace lorvo_db
