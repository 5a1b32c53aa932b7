// Two connections to one database file, as when a new signed-in core opens the database while
// the previous one is still writing.
#include "db_test_support.h"

#include "lorvo_db/sqlite_connection.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <optional>

using namespace lorvo_db;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Makes SQLite's default file system count its sleeps: SQLite's busy handler sleeps through the
// file system while it waits for another connection's lock, so a count above zero says that a
// statement is waiting rather than failing.
class SleepCountingVfs {
public:
  SleepCountingVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    counting_ = *base_;
    counting_.zName = "sleep_counting";
    counting_.pNext = nullptr;
    counting_.xSleep = &SleepCountingVfs::sleep;
    sleeps_ = 0;
    baseVfs_ = base_;
    sqlite3_vfs_register(&counting_, 1);
  }
  ~SleepCountingVfs() {
    sqlite3_vfs_unregister(&counting_);
    sqlite3_vfs_register(base_, 1);
  }
  SleepCountingVfs(const SleepCountingVfs &) = delete;
  SleepCountingVfs &operator=(const SleepCountingVfs &) = delete;

  int sleeps() const { return sleeps_; }

private:
  static int sleep(sqlite3_vfs *, int microseconds) {
    ++sleeps_;
    return baseVfs_->xSleep(baseVfs_, microseconds);
  }

  sqlite3_vfs *base_ = nullptr;
  sqlite3_vfs counting_{};
  static inline std::atomic<int> sleeps_{0};
  static inline sqlite3_vfs *baseVfs_ = nullptr;
};

QCoro::Task<> finished(WorkerCall<void> call) {
  co_await call;
}

class ConcurrentConnectionsTest : public db_test::DatabaseTest {
protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    newSession(); // the first connection has created the schema
  }

  // Starts a write transaction on the first connection and keeps it open until `commit`.
  void holdWriteLock() {
    runTask(finished(database->connection()->write({"app_sessions"}, [](SqliteConnection &db) {
      db.execute("BEGIN IMMEDIATE");
      db.execute("INSERT INTO app_sessions DEFAULT VALUES");
    })));
  }
  void commit() {
    runTask(finished(database->connection()->write(
        {"app_sessions"}, [](SqliteConnection &db) { db.execute("COMMIT"); })));
  }

  std::unique_ptr<AppDatabase> openSecond() {
    return std::make_unique<AppDatabase>(
        DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder.path()));
  }
};

} // namespace

TEST_F(ConcurrentConnectionsTest, ConnectionsWaitForLocksInsteadOfFailingAtOnce) {
  auto db = SqliteConnection::open(databaseFile().toStdString());
  auto statement = db.prepare("PRAGMA busy_timeout");
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.int64(0), kSqliteBusyTimeoutMilliseconds);
}

TEST_F(ConcurrentConnectionsTest, ASecondConnectionOpensAndReadsWhileTheFirstWrites) {
  holdWriteLock();
  auto second = openSecond();
  // Opening an existing file of this version takes no write lock.
  EXPECT_EQ(runTask(second->recordingsDao().getRecording(RecordingId{})), std::nullopt);
  commit();
  EXPECT_EQ(runTask(second->appSessionsDao().insertAppSession({})).id, AppSessionId{3});
}

TEST_F(ConcurrentConnectionsTest, AWriteOfTheSecondConnectionWaitsForTheFirstToCommit) {
  SleepCountingVfs vfs;
  auto second = openSecond();
  (void)runTask(second->recordingsDao().getRecording(RecordingId{})); // opened
  holdWriteLock();

  std::optional<AppSession> inserted;
  std::exception_ptr failure;
  auto insert = [&]() -> QCoro::Task<> {
    try {
      const AppSessionsTableCompanion newSession{};
      inserted = co_await second->appSessionsDao().insertAppSession(newSession);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  auto task = insert();
  ASSERT_TRUE(waitUntil([&] { return vfs.sleeps() > 0 || inserted || failure; }));
  ASSERT_FALSE(failure) << runtime::describeError(failure);
  EXPECT_FALSE(inserted) << "the insert must wait while the first connection holds the lock";
  EXPECT_GT(vfs.sleeps(), 0);

  commit();
  ASSERT_TRUE(waitUntil([&] { return inserted || failure; }));
  ASSERT_FALSE(failure) << runtime::describeError(failure);
  EXPECT_EQ(inserted->id, AppSessionId{3}) << "after the first connection's row";
}
