/*
 * Holds the application database's connection and builds each DAO on its first request, then
 * returns that same object; both DAOs share the one connection.
 */
#include "lorvo_db/app_database.h"

#include "lorvo_db/app_database_schema.h"

namespace lorvo_db {

AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection)
    : connection_(std::move(connection)) {
  // The schema step creates the tables only when user_version is 0.
  connection_->setSetUp(&createAppDatabaseSchema);
}

RecordingsDao &AppDatabase::recordingsDao() {
  if (!recordingsDao_) {
    recordingsDao_ = std::make_unique<RecordingsDao>(connection_);
  }
  return *recordingsDao_;
}

AppSessionsDao &AppDatabase::appSessionsDao() {
  if (!appSessionsDao_) {
    appSessionsDao_ = std::make_unique<AppSessionsDao>(connection_);
  }
  return *appSessionsDao_;
}

} // namespace lorvo_db
