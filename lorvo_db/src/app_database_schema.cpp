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

void createAppDatabaseSchema(SqliteConnection &connection) {
  SqliteTransaction transaction(connection);
  if (userVersion(connection) != 0) {
    return;
  }
  for (const std::string_view statement : {kCreateAppSessionsTable, kCreateRecordingsTable,
                                           kCreateRecordingsIndex, kCreateAppSessionsIndex}) {
    connection.execute(statement);
  }
  // A pragma takes no bound parameters; the value is our own constant.
  connection.execute("PRAGMA user_version = " + std::to_string(kAppDatabaseSchemaVersion));
  transaction.commit();
}

} // namespace lorvo_db
