#include "lorvo_db/app_database_schema.h"

#include "lorvo_db/sqlite_connection.h"

#include <cstdint>
#include <string>

namespace lorvo_db {

namespace {

std::int64_t userVersion(SqliteConnection &connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  statement.step();
  return statement.int64(0);
}

} // namespace

DatabaseVersionError::DatabaseVersionError(const std::string &file, std::int64_t version)
    : std::runtime_error("The database " + file + " has schema version " + std::to_string(version) +
                         ", which this version of Lorvo does not know (" +
                         std::to_string(kAppDatabaseSchemaVersion) +
                         "); it was written by a newer Lorvo and is left untouched"),
      version_(version) {}

void createAppDatabaseSchema(SqliteConnection &connection) {
  // Read first: a file of this version needs no write transaction at all.
  std::int64_t version = userVersion(connection);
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
