#pragma once

#include "lorvo_db/app_session.h"
#include "lorvo_db/app_sessions_table_companion.h"
#include "lorvo_db/database_connection.h"

#include <QCoroTask>

#include <memory>

namespace lorvo_db {

// Queries of the table "app_sessions". Called on the main thread.
class AppSessionsDao {
public:
  explicit AppSessionsDao(std::shared_ptr<DatabaseConnection> connection);

  // Inserts the partial row (usually empty: SQLite assigns the id and both times default to now)
  // and returns the stored row.
  QCoro::Task<AppSession> insertAppSession(AppSessionsTableCompanion companion);

private:
  std::shared_ptr<DatabaseConnection> connection_;
};

} // namespace lorvo_db
