#pragma once

#include "lorvo_db/app_sessions_dao.h"
#include "lorvo_db/database_connection.h"
#include "lorvo_db/recordings_dao.h"

#include <memory>

namespace lorvo_db {

// The application database "app_db_v1" on one connection: the tables "app_sessions" and
// "recordings" with their indexes (created when the file is new) and the two data-access objects,
// each made on first use. Main thread.
class AppDatabase {
public:
  // Installs the schema step on `connection`, which must not have been used yet.
  explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection);

  RecordingsDao &recordingsDao();
  AppSessionsDao &appSessionsDao();

  const std::shared_ptr<DatabaseConnection> &connection() const { return connection_; }

private:
  std::shared_ptr<DatabaseConnection> connection_;
  std::unique_ptr<RecordingsDao> recordingsDao_;
  std::unique_ptr<AppSessionsDao> appSessionsDao_;
};

} // namespace lorvo_db
