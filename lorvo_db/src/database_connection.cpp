/*
 * Runs all SQLite work of one database on its own worker thread, which takes queued jobs one at a
 * time in order and opens the connection lazily inside the first job that needs it. An update hook
 * records the rows each write changes, so beginWrite and endWrite around a write yield its
 * RowChanges. tablesChanged then queues at most one pending re-run per watch over a touched table.
 * The destructor lets the queue drain, joins the thread and then ends the remaining subscriptions.
 */
#include "lorvo_db/database_connection.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace lorvo_db {

std::shared_ptr<DatabaseConnection> DatabaseConnection::create(Opener opener) {
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error("a database connection needs a running Qt application");
  }
  return std::shared_ptr<DatabaseConnection>(new DatabaseConnection(std::move(opener)));
}

std::shared_ptr<DatabaseConnection> DatabaseConnection::createForPath(std::string path) {
  return create([path = std::move(path)] { return SqliteConnection::open(path); });
}

DatabaseConnection::DatabaseConnection(Opener opener)
    : opener_(std::move(opener)), thread_([this] { runLoop(); }) {}

DatabaseConnection::~DatabaseConnection() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // runLoop stops only once the queue is empty, so this join also waits for every queued job.
  thread_.join();
  // No result of a watch is delivered from now on.
  auto watches = std::move(activeWatches_);
  activeWatches_.clear();
  for (auto &[id, watch] : watches) {
    watch.subscription->removeFromSubject = nullptr;
    watch.subscription->end();
  }
}

void DatabaseConnection::setSetUp(SetUp setUp) {
  std::lock_guard lock(mutex_);
  setUp_ = std::move(setUp);
}

void DatabaseConnection::enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void DatabaseConnection::runLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The predicate guards against spurious wakeups.
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Calls queued before the end still run, so that every awaiting coroutine resumes.
      if (queue_.empty()) {
        break;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
  // The watches and the connection are released on the worker thread that used them.
  watches_.clear();
  connection_.reset();
}

SqliteConnection &DatabaseConnection::connection() {
  // Opening happens inside a job, so it runs on the worker thread. setUp is copied under the lock
  // because setSetUp may be called from another thread, and it runs before foreign keys are
  // enabled and the hook is installed.
  if (!connection_) {
    SetUp setUp;
    {
      std::lock_guard lock(mutex_);
      setUp = setUp_;
    }
    SqliteConnection opened = opener_();
    if (setUp) {
      setUp(opened);
    }
    opened.execute("PRAGMA foreign_keys = ON;");
    // With this as the context, each row change the hook reports bumps hookedChanges_ and is added
    // to written_.
    sqlite3_update_hook(opened.handle(), &DatabaseConnection::rowChangedHook, this);
    connection_.emplace(std::move(opened));
  }
  return *connection_;
}

void DatabaseConnection::beginWrite(SqliteConnection &db) {
  written_ = RowChanges();
  hookedChanges_ = 0;
  // Baseline for endWrite: the difference in total changes is the number of rows this write
  // changed.
  totalChangesBefore_ = sqlite3_total_changes64(db.handle());
}

RowChanges DatabaseConnection::endWrite(SqliteConnection &db) {
  // SQLite counts rows that its update hook does not report (a delete without WHERE that empties
  // the table at once): when the counts differ, some change went unseen.
  const std::int64_t counted = sqlite3_total_changes64(db.handle()) - totalChangesBefore_;
  // Example: an UPDATE of 3 rows gives counted 3 and hooked 3, so the recorded rows are returned;
  // emptying a 5-row table at once gives counted 5 and hooked 0, so everything counts as changed.
  RowChanges changes = counted == hookedChanges_ ? std::move(written_) : RowChanges::everything();
  written_ = RowChanges();
  return changes;
}

void DatabaseConnection::rowChangedHook(void *self, int /*operation*/, const char * /*database*/,
                                        const char *table, sqlite3_int64 rowid) {
  auto *connection = static_cast<DatabaseConnection *>(self);
  ++connection->hookedChanges_;
  connection->written_.add(table, rowid);
}

void DatabaseConnection::tablesChanged(const TableSet &tables, const RowChanges &changes) {
  bool stopping = false;
  {
    std::lock_guard lock(mutex_);
    stopping = stopping_;
  }
  if (stopping) {
    return;
  }
  for (const auto &entry : watches_) {
    // A watch is touched if any changed table is among its own tables.
    const bool touched = std::any_of(tables.begin(), tables.end(), [&](const std::string &table) {
      return std::find(entry->tables.begin(), entry->tables.end(), table) != entry->tables.end();
    });
    if (!touched) {
      continue;
    }
    entry->changedSinceRun.merge(changes);
    if (entry->rerunQueued) {
      continue;
    }
    // Set here and cleared when the job starts, so changes that arrive while a re-run runs queue
    // one more re-run.
    entry->rerunQueued = true;
    // Queued behind everything already waiting, so one re-run covers the whole burst.
    enqueue([entry] {
      entry->rerunQueued = false;
      const RowChanges changed = std::exchange(entry->changedSinceRun, RowChanges());
      // The job holds the entry even after endWatch, so the removed flag keeps an ended watch from
      // running.
      if (!entry->removed) {
        entry->run(changed);
      }
    });
  }
}

void DatabaseConnection::addWatch(std::shared_ptr<WatchEntry> entry) {
  enqueue([this, entry = std::move(entry)] {
    watches_.push_back(entry);
    // The first run gets everything as changed, so it reads its full result.
    entry->run(RowChanges::everything());
  });
}

void DatabaseConnection::endWatch(std::uint64_t id) {
  // Only the worker-side list is changed in a job; entries marked removed there are skipped by
  // re-runs already queued.
  activeWatches_.erase(id);
  enqueue([this, id] {
    for (const auto &entry : watches_) {
      if (entry->id == id) {
        entry->removed = true;
      }
    }
    std::erase_if(watches_, [id](const auto &entry) { return entry->id == id; });
  });
}

} // namespace lorvo_db
