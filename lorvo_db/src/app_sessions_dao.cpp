/*
 * Inserts one application session row from a partial row and returns it as stored. Only present
 * columns are named, each bound as a parameter; with none, DEFAULT VALUES lets the table fill
 * every column, and RETURNING reads back what it chose.
 */
#include "lorvo_db/app_sessions_dao.h"

#include "lorvo_db/column_converters.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_db {

AppSessionsDao::AppSessionsDao(std::shared_ptr<DatabaseConnection> connection)
    : connection_(std::move(connection)) {}

QCoro::Task<AppSession> AppSessionsDao::insertAppSession(AppSessionsTableCompanion companion) {
  std::string names;
  std::vector<SqlValue> values;
  // Names and values grow together, so the i-th "?" below always matches values[i].
  const auto add = [&](const char *name, SqlValue value) {
    names += (names.empty() ? "" : ", ") + std::string(name);
    values.push_back(std::move(value));
  };
  if (companion.id) {
    add("id", AppSessionIdConverter::toSql(*companion.id));
  }
  if (companion.createdAt) {
    // Times are stored as whole seconds since the epoch, so any milliseconds are dropped.
    add("created_at", companion.createdAt->toSecsSinceEpoch());
  }
  if (companion.updatedAt) {
    add("updated_at", companion.updatedAt->toSecsSinceEpoch());
  }
  std::string sql = "INSERT INTO app_sessions ";
  if (values.empty()) {
    sql += "DEFAULT VALUES";
  } else {
    std::string placeholders;
    for (std::size_t i = 0; i < values.size(); ++i) {
      placeholders += i == 0 ? "?" : ", ?";
    }
    sql += "(" + names + ") VALUES (" + placeholders + ")";
  }
  sql += " RETURNING id, created_at, updated_at";
  // app_sessions is given as the touched table, so watched queries on it run again after this
  // write.
  auto call = connection_->write({"app_sessions"}, [sql, values](SqliteConnection &db) {
    auto statement = db.prepare(sql);
    statement.bindAll(values);
    if (!statement.step()) {
      throw std::runtime_error("the insert returned no row");
    }
    AppSession session{AppSessionIdConverter::fromSql(statement.int64(0)),
                       QDateTime::fromSecsSinceEpoch(statement.int64(1)),
                       QDateTime::fromSecsSinceEpoch(statement.int64(2))};
    // Steps on until done, so the statement is finished before its row is handed back.
    statement.run();
    return session;
  });
  co_return co_await std::move(call);
}

} // namespace lorvo_db
