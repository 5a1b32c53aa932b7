#pragma once

#include "lorvo_db/unusable_database.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lorvo_db {

class SqliteConnection;

// The schema of the application database, one statement per entity in creation order: table
// app_sessions, table recordings, index recordings_idx, index app_sessions_idx.
inline constexpr std::string_view kCreateAppSessionsTable =
    "CREATE TABLE app_sessions ("
    "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
    "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))";

inline constexpr std::string_view kCreateRecordingsTable =
    "CREATE TABLE recordings ("
    "id TEXT NOT NULL, "
    "cloud_recording_id TEXT NOT NULL, "
    "session_id INTEGER NOT NULL REFERENCES app_sessions (id), "
    "model TEXT NOT NULL, "
    "generated_text TEXT NOT NULL, "
    "edited_text TEXT NULL, "
    "status TEXT NOT NULL, "
    "file_type TEXT NOT NULL, "
    "duration INTEGER NOT NULL, "
    "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
    "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
    "PRIMARY KEY (id))";

inline constexpr std::string_view kCreateRecordingsIndex =
    "CREATE INDEX recordings_idx ON recordings (id)";
inline constexpr std::string_view kCreateAppSessionsIndex =
    "CREATE INDEX app_sessions_idx ON app_sessions (id)";

// The schema has one version; it is recorded in the file's user_version.
inline constexpr int kAppDatabaseSchemaVersion = 1;

// A database file whose schema version this program does not know (written by a newer
// version of the program). The file is left as it is.
class DatabaseVersionError : public UnusableDatabaseError {
public:
  DatabaseVersionError(const std::string &file, std::int64_t version);

  std::int64_t version() const { return version_; }

private:
  std::int64_t version_;
};

// Creates every schema entity when the file is new (user_version 0), in one transaction. A file
// of this schema version is only read (no write lock is taken, so a file that another connection
// is writing opens at once). Throws DatabaseVersionError for any other version, before anything
// is written; UnusableDatabaseError for a file that is no database; SqliteError
// for any other failure.
void createAppDatabaseSchema(SqliteConnection &connection);

} // namespace lorvo_db
