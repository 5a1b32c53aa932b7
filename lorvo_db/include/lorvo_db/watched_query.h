#pragma once

#include "lorvo_db/database_connection.h"

#include "zorpa_utils/data_subject.h"
#include "runtime/lifetime.h"

#include <functional>
#include <memory>
#include <utility>

namespace lorvo_db {

// A query that can be watched: every listener gets the query's result at once and again after
// every write through the same database that touches the query's tables. Results arrive on the
// main thread's event loop, in order. Cheap to copy; does not keep the database alive.
template <typename T> class WatchedQuery {
public:
  using Query = std::function<T(SqliteConnection &)>;
  using FollowingQuery = DatabaseConnection::FollowingQuery<T>;

  // A query that reads its whole result at every run.
  WatchedQuery(std::weak_ptr<DatabaseConnection> connection, TableSet tables, Query query)
      : connection_(std::move(connection)), tables_(std::move(tables)),
        makeQuery_([query = std::move(query)]() -> FollowingQuery {
          return [query](SqliteConnection &db, const RowChanges &) { return query(db); };
        }) {}

  // A query that keeps state between its runs (its last result, to re-read only the rows that
  // changed): every listen gets a query of its own from `makeQuery`.
  static WatchedQuery following(std::weak_ptr<DatabaseConnection> connection, TableSet tables,
                                std::function<FollowingQuery()> makeQuery) {
    return WatchedQuery(std::move(connection), std::move(tables), std::move(makeQuery));
  }

  // Subscribes until `owner` ends, the subscription is cancelled or the database is dropped. A
  // failed run of the query goes to `onError`, or to the uncaught-error handler.
  runtime::Subscription listen(runtime::LifetimeRef owner,
                                   std::function<void(const T &)> onValue,
                                   std::function<void(std::exception_ptr)> onError = {}) const {
    auto connection = connection_.lock();
    if (!connection) {
      auto ended = std::make_shared<runtime::Subscription::State>();
      ended->active = false;
      return runtime::Subscription(ended);
    }
    return connection->template watch<T>(tables_, makeQuery_(), std::move(owner),
                                         std::move(onValue), std::move(onError));
  }

private:
  WatchedQuery(std::weak_ptr<DatabaseConnection> connection, TableSet tables,
               std::function<FollowingQuery()> makeQuery)
      : connection_(std::move(connection)), tables_(std::move(tables)),
        makeQuery_(std::move(makeQuery)) {}

  std::weak_ptr<DatabaseConnection> connection_;
  TableSet tables_;
  std::function<FollowingQuery()> makeQuery_;
};

} // namespace lorvo_db
