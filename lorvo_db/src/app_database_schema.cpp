#include "lorvo_db/app_database_schema.h"

#include "lorvo_db/sqlite_connection.h"
#include "lorvo_db/sqlite_error.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace lorvo_db {

namespace {

std::int64_t userVersion(SqliteConnection &connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  statement.step();
  return statement.int64(0);
}

// The version of the file, read by the first statement on it: that is where SQLite finds that
// a file is no database.
std::int64_t userVersionOfOpenedFile(SqliteConnection &connection) {
  try {
    return userVersion(connection);
  } catch (const SqliteError &error) {
    if ((error.code() & 0xff) == SQLITE_NOTADB) {
      throw UnusableDatabaseError(connection.fileName(), UnusableDatabaseReason::notADatabase,
                                  "The file " + connection.fileName() +
                                      " is not a database: " + error.what());
    }
    throw;
  }
}

} // namespace

DatabaseVersionError::DatabaseVersionError(const std::string &file, std::int64_t version)
    : UnusableDatabaseError(file, UnusableDatabaseReason::newerVersion,
                            "The database " + file + " has schema version " +
                                std::to_string(version) +
                                ", which this version of Lorvo does not know (" +
                                std::to_string(kAppDatabaseSchemaVersion) +
                                "); it was written by a newer Lorvo and is left untouched"),
      version_(version) {}

void createAppDatabaseSchema(SqliteConnection &connection) {
  // Read first: a file of this version needs no write transaction at all.
  std::int64_t version = userVersionOfOpenedFile(connection);
  if (version == 0) {
    SqliteTransaction transaction(connection);
    // Another connection may have created the schema since the read.
    version = userVersion(connection);
    if (version == 0) {
      for (const std::string_view statement : {kCreateAppSessionsTable, kCreateRecordingsTable,
                                               kCreateRecordingsIndex, kCreateAppSessionsIndex}) {
        connection.execute(statement);
      }
      // A pragma takes no bound parameters; the value is our own constant.
      connection.execute("PRAGMA user_version = " + std::to_string(kAppDatabaseSchemaVersion));
      transaction.commit();
      return;
    }
  }
  if (version != kAppDatabaseSchemaVersion) {
    throw DatabaseVersionError(connection.fileName(), version);
  }
}

} // namespace lorvo_db
