#pragma once

#include "lorvo_db/row_changes.h"
#include "lorvo_db/sqlite_connection.h"

#include "engine/async.h"
#include "zorpa_utils/data_subject.h"
#include "runtime/lifetime.h"
#include "runtime/tasks.h"

#include <QCoroTask>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace lorvo_db {

// The tables a statement reads or writes, by name.
using TableSet = std::vector<std::string>;

// Awaitable result of one call on the database worker. The call is queued when this object is
// made, so calls run in the order they were made, whether or when they are awaited. The result
// reaches the main thread's event loop in order with the watch results queued before it; the
// awaiting coroutine resumes there, and an error of the call is rethrown there.
template <typename T> using WorkerCall = QCoro::Task<T>;

// One opened SQLite database. A worker thread of its own owns the connection: it opens the file
// on first use, runs every statement in the order the calls were made and hands each result back
// to the main thread's event loop. Foreign keys are switched on at every open.
//
// Watched queries run once at once and again after every write through this object that touches
// one of their tables. Re-runs of one watch are coalesced: a burst of writes gives at most one
// pending re-run, whose result reflects every write before it, so a watcher never falls behind
// and receives its results in order. Each run is told which rows the writes since its last run
// touched (SQLite's update hook, checked against the connection's change count), so a query
// that keeps its last result can re-read only those rows.
//
// Created and used on the main thread, owned through std::shared_ptr. Destroying it runs the calls
// already queued (their awaiting coroutines still resume), ends every watch and closes the file.
class DatabaseConnection : public std::enable_shared_from_this<DatabaseConnection> {
public:
  // Opens the connection on the worker thread; may throw (the error reaches the call that
  // caused the open, and the next call tries again).
  using Opener = std::function<SqliteConnection()>;
  // Runs on the worker right after every open, before foreign keys are switched on and before
  // the first statement of the program (schema creation).
  using SetUp = std::function<void(SqliteConnection &)>;

  static std::shared_ptr<DatabaseConnection> create(Opener opener);
  // A connection on the database file `path` (or ":memory:").
  static std::shared_ptr<DatabaseConnection> createForPath(std::string path);

  ~DatabaseConnection();
  DatabaseConnection(const DatabaseConnection &) = delete;
  DatabaseConnection &operator=(const DatabaseConnection &) = delete;

  // Sets the step that runs after every open. Must be called before the first call.
  void setSetUp(SetUp setUp);

  // Runs `fn(connection)` on the worker; its return value (or exception) is the result.
  template <typename Fn> auto read(Fn fn) {
    return call<std::invoke_result_t<Fn &, SqliteConnection &>>(std::move(fn), {});
  }

  // Like read, and after `fn` has succeeded every watch of one of `tables` runs again.
  template <typename Fn> auto write(TableSet tables, Fn fn) {
    return call<std::invoke_result_t<Fn &, SqliteConnection &>>(std::move(fn), std::move(tables));
  }

  // A watched query: runs on the worker with the rows touched since its last run (everything at
  // the first run). It may keep state between its runs.
  template <typename T>
  using FollowingQuery = std::function<T(SqliteConnection &, const RowChanges &)>;

  // Watches `query` over `tables`: `onValue` receives its first result as soon as the worker has
  // run it and a new result after every write that touches one of the tables. A failed run goes to
  // `onError`, or to the uncaught-error handler when there is none; an exception thrown by either
  // callback goes to the uncaught-error handler. Ends with `owner`, with Subscription::cancel or
  // with this connection.
  template <typename T>
  runtime::Subscription watch(TableSet tables, FollowingQuery<T> query,
                                  runtime::LifetimeRef owner,
                                  std::function<void(const T &)> onValue,
                                  std::function<void(std::exception_ptr)> onError = {});

  // Number of watches that have not ended (for tests and diagnostics). Main thread.
  std::size_t watchCount() const { return activeWatches_.size(); }

private:
  using Job = std::function<void()>;

  struct WatchEntry {
    std::uint64_t id = 0;
    TableSet tables;
    // Worker thread: runs the query and hands its result over.
    std::function<void(const RowChanges &)> run;
    RowChanges changedSinceRun; // worker thread
    bool rerunQueued = false;   // worker thread
    bool removed = false;       // worker thread
  };

  explicit DatabaseConnection(Opener opener);

  template <typename T> struct WatchDelivery;

  template <typename T, typename Fn> WorkerCall<T> call(Fn fn, TableSet writtenTables);

  void enqueue(Job job);
  void runLoop();
  // The open connection; opens it first when needed. Worker thread.
  SqliteConnection &connection();
  // Starts collecting the rows that the next write touches. Worker thread.
  void beginWrite(SqliteConnection &db);
  // The rows the write since beginWrite touched; everything when some change went unseen.
  RowChanges endWrite(SqliteConnection &db);
  static void rowChangedHook(void *self, int operation, const char *database, const char *table,
                             long long rowid);
  // After a successful write: adds its rows to every watch of the written tables and queues one
  // re-run of those that have none queued yet. Worker thread.
  void tablesChanged(const TableSet &tables, const RowChanges &changes);
  // Registers the watch on the worker and runs it for its first result.
  void addWatch(std::shared_ptr<WatchEntry> entry);
  // Forgets an ended watch on both sides. Main thread.
  void endWatch(std::uint64_t id);

  Opener opener_;
  SetUp setUp_;
  std::optional<SqliteConnection> connection_; // worker thread
  // The write running now: the rows the update hook reported and SQLite's change count before it.
  RowChanges written_;                  // worker thread
  std::int64_t hookedChanges_ = 0;      // worker thread
  std::int64_t totalChangesBefore_ = 0; // worker thread

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;

  std::vector<std::shared_ptr<WatchEntry>> watches_; // worker thread

  // The watches that have not ended, with what keeps their delivery alive. Main thread.
  struct ActiveWatch {
    std::shared_ptr<runtime::Subscription::State> subscription;
    std::shared_ptr<void> delivery;
  };
  std::unordered_map<std::uint64_t, ActiveWatch> activeWatches_;
  std::uint64_t nextWatchId_ = 1;

  std::thread thread_;
};

// ---------------------------------------------------------------------------------------------

template <typename T, typename Fn>
WorkerCall<T> DatabaseConnection::call(Fn fn, TableSet writtenTables) {
  engine::OneShotResult<T> result;
  enqueue([this, result, fn = std::move(fn), tables = std::move(writtenTables)]() mutable {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    try {
      SqliteConnection &db = connection();
      const bool writes = !tables.empty();
      if (writes) {
        beginWrite(db);
      }
      if constexpr (std::is_void_v<T>) {
        fn(db);
        value.emplace();
      } else {
        value.emplace(fn(db));
      }
      if (writes) {
        tablesChanged(tables, endWrite(db));
      }
    } catch (...) {
      error = std::current_exception();
    }
    // Settled on the main thread, behind the watch results this call's write queued.
    engine::postToMainThread([result, value = std::move(value), error] {
      if (error) {
        result.fail(error);
      } else if constexpr (std::is_void_v<T>) {
        result.complete();
      } else {
        result.complete(*value);
      }
    });
  });
  return result.wait();
}

// The latest result of one watch, handed from the worker to the main thread. Only the newest
// result waits; a result that arrives while one is still waiting replaces it.
template <typename T> struct DatabaseConnection::WatchDelivery {
  using Result = std::variant<T, std::exception_ptr>;

  // Worker side.
  std::mutex mutex;
  std::optional<Result> pending;
  bool posted = false;

  // Main-thread side.
  std::weak_ptr<runtime::Subscription::State> subscription;
  runtime::LifetimeRef owner;
  std::function<void(const T &)> onValue;
  std::function<void(std::exception_ptr)> onError;

  explicit WatchDelivery(runtime::LifetimeRef owner) : owner(std::move(owner)) {}

  static void publish(const std::shared_ptr<WatchDelivery> &self, Result result) {
    {
      std::lock_guard lock(self->mutex);
      self->pending = std::move(result);
      if (self->posted) {
        return;
      }
      self->posted = true;
    }
    engine::postToMainThread([self] { self->deliver(); });
  }

  void deliver() {
    std::optional<Result> result;
    {
      std::lock_guard lock(mutex);
      result = std::move(pending);
      pending.reset();
      posted = false;
    }
    const auto state = subscription.lock();
    if (!result || !state || !state->active || !owner.alive()) {
      return;
    }
    if (auto *value = std::get_if<T>(&*result)) {
      try {
        onValue(*value);
      } catch (...) {
        runtime::reportUncaughtError(std::current_exception(), "a database watch listener");
      }
      return;
    }
    auto error = std::get<std::exception_ptr>(*result);
    if (!onError) {
      runtime::reportUncaughtError(error, "a watched database query");
      return;
    }
    // Runs inside Qt's event dispatch: a failure of the callback must not escape it.
    try {
      onError(error);
    } catch (...) {
      runtime::reportUncaughtError(std::current_exception(), "a database watch error callback");
    }
  }
};

template <typename T>
runtime::Subscription
DatabaseConnection::watch(TableSet tables, FollowingQuery<T> query,
                          runtime::LifetimeRef owner, std::function<void(const T &)> onValue,
                          std::function<void(std::exception_ptr)> onError) {
  auto subscription = std::make_shared<runtime::Subscription::State>();
  if (!owner.alive()) {
    subscription->active = false;
    return runtime::Subscription(subscription);
  }
  auto delivery = std::make_shared<WatchDelivery<T>>(owner);
  delivery->subscription = subscription;
  delivery->onValue = std::move(onValue);
  delivery->onError = std::move(onError);

  const std::uint64_t id = nextWatchId_++;
  auto entry = std::make_shared<WatchEntry>();
  entry->id = id;
  entry->tables = std::move(tables);
  // The worker side holds the delivery weakly: once the watch has ended, nothing is kept.
  entry->run = [this, query = std::move(query),
                weakDelivery = std::weak_ptr<WatchDelivery<T>>(delivery)](const RowChanges &changes) {
    if (weakDelivery.expired()) {
      return;
    }
    typename WatchDelivery<T>::Result result = std::exception_ptr();
    try {
      result = query(connection(), changes);
    } catch (...) {
      result = std::current_exception();
    }
    if (auto target = weakDelivery.lock()) {
      WatchDelivery<T>::publish(target, std::move(result));
    }
  };

  std::weak_ptr<DatabaseConnection> weakSelf = weak_from_this();
  subscription->removeFromSubject = [weakSelf, id] {
    if (auto self = weakSelf.lock()) {
      self->endWatch(id);
    }
  };
  std::weak_ptr<runtime::Subscription::State> weakSubscription = subscription;
  subscription->detachOwner = owner.watch([weakSubscription] {
    if (auto state = weakSubscription.lock()) {
      state->detachOwner = nullptr;
      state->end();
    }
  });
  activeWatches_.emplace(id, ActiveWatch{subscription, delivery});
  addWatch(std::move(entry));
  return runtime::Subscription(subscription);
}

} // namespace lorvo_db
