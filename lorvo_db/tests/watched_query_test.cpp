/*
 * Tests watched queries over the recordings table and the connection that runs them. A watch
 * delivers once when listened to, then again after each write that names its table. A burst of
 * writes is delivered in order and ends at the final state. A watch ends when its owner is
 * destroyed, its subscription is cancelled or the database is dropped. Query errors go to the
 * error callback, and exceptions from callbacks go to the uncaught-error handler. A following
 * query is told which rowids each write touched, or "everything". The fixture gives every test one
 * session, and Recorder keeps each delivered list.
 */
#include "db_test_support.h"

#include "runtime/tasks.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <vector>

using namespace lorvo_db;
using testing_support::runTask;

namespace {

class WatchedQueryTest : public db_test::DatabaseTest {
protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    skipDiskSync();
    session = newSession();
  }

  // Every list the watch delivered, in delivery order.
  struct Recorder {
    std::vector<std::vector<Recording>> lists;
    // Reduces the delivery history to list lengths, which is enough to tell each kind of write
    // apart.
    std::vector<std::size_t> sizes() const {
      std::vector<std::size_t> out;
      for (const auto &list : lists) {
        out.push_back(list.size());
      }
      return out;
    }
  };

  // The listener captures recorder by reference, so recorder must outlive the watch or its owner;
  // only restricts the watch to one session when it is given.
  runtime::Subscription watchAll(QObject *owner, Recorder &recorder,
                                     std::optional<AppSessionId> only = std::nullopt) {
    return recordings().streamRecordings(only).listen(
        owner, [&recorder](const std::vector<Recording> &rows) { recorder.lists.push_back(rows); });
  }

  AppSessionId session;
};

} // namespace

TEST_F(WatchedQueryTest, DeliversAtOnceAndAfterEveryKindOfWrite) {
  insert(session, QStringLiteral("vorher"));
  QObject owner;
  Recorder recorder;
  watchAll(&owner, recorder);
  ASSERT_TRUE(testing_support::waitUntil([&] { return recorder.lists.size() == 1; }));
  EXPECT_EQ(recorder.sizes(), (std::vector<std::size_t>{1}));

  const Recording added = insert(session, QStringLiteral("neu"));
  settle();
  runTask(
      recordings().updateRecording({.id = added.id, .editedText = std::optional<QString>("x")}));
  settle();
  runTask(recordings().deleteRecording({.id = added.id}));
  settle();
  insert(session);
  settle();
  runTask(recordings().deleteAllRecordings());
  settle();
  runTask(recordings().deleteAllRecordings()); // also when nothing was left to delete
  settle();

  // Traced deliveries: 1 at first, 2 after the insert, 2 after the update, 1 after the delete, 2
  // after the insert, then 0 twice, so even a delete that removes nothing re-delivers. lists[2] is
  // the update's delivery, and index 1 is the row added second.
  EXPECT_EQ(recorder.sizes(), (std::vector<std::size_t>{1, 2, 2, 1, 2, 0, 0}));
  EXPECT_EQ(recorder.lists[2][1].editedText, QStringLiteral("x"));
}

TEST_F(WatchedQueryTest, WritesToAnotherTableDoNotRerunTheQuery) {
  QObject owner;
  Recorder recorder;
  watchAll(&owner, recorder);
  settle();
  ASSERT_EQ(recorder.lists.size(), 1u);
  // newSession writes outside recordings, so one delivery has to remain.
  newSession();
  settle();
  EXPECT_EQ(recorder.lists.size(), 1u);
}

TEST_F(WatchedQueryTest, ABurstOfWritesIsDeliveredInOrderAndEndsUpToDate) {
  QObject owner;
  Recorder recorder;
  watchAll(&owner, recorder);
  settle();

  // Queue every write at once, awaiting none of them until the end.
  constexpr int kWrites = 300;
  // All 300 insert tasks exist before any is run, so their writes queue back to back.
  std::vector<QCoro::Task<Recording>> pending;
  for (int i = 0; i < kWrites; ++i) {
    pending.push_back(recordings().insertRecording(companion(session, QString::number(i))));
  }
  for (auto &task : pending) {
    runTask(std::move(task));
  }
  settle();

  ASSERT_FALSE(recorder.lists.empty());
  const auto sizes = recorder.sizes();
  // Sizes may repeat or skip but never shrink; a shrink would mean an older result was delivered
  // after a newer one.
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end())) << "a result arrived out of order";
  EXPECT_EQ(sizes.back(), static_cast<std::size_t>(kWrites));
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(recorder.lists.back()[i].generatedText, QString::number(i));
  }
  // Interleaved deletes: the last result is the final state.
  std::vector<QCoro::Task<>> deletes;
  for (int i = 0; i < kWrites; i += 2) {
    // Ids are read from the final list before any delete runs. Deleting every even index out of
    // 300 leaves 150.
    deletes.push_back(recordings().deleteRecording({.id = recorder.lists.back()[i].id}));
  }
  for (auto &task : deletes) {
    runTask(std::move(task));
  }
  settle();
  EXPECT_EQ(recorder.lists.back().size(), static_cast<std::size_t>(kWrites / 2));
}

TEST_F(WatchedQueryTest, StreamRecordingFollowsOneRow) {
  const Recording row = insert(session);
  QObject owner;
  std::vector<std::optional<Recording>> seen;
  recordings().streamRecording(row.id).listen(
      &owner, [&](const std::optional<Recording> &value) { seen.push_back(value); });
  settle();
  runTask(recordings().updateRecording({.id = row.id, .status = RecordingStatus::submitted}));
  settle();
  runTask(recordings().deleteRecording({.id = row.id}));
  settle();
  // Three deliveries in order: the row as inserted, the row after the status update, and nullopt
  // once it is deleted.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], row);
  ASSERT_TRUE(seen[1].has_value());
  EXPECT_EQ(seen[1]->status, RecordingStatus::submitted);
  EXPECT_EQ(seen[2], std::nullopt);
}

TEST_F(WatchedQueryTest, AWatchEndsWithItsOwnerOrWhenCancelled) {
  Recorder ownedRecorder;
  Recorder cancelledRecorder;
  Recorder keptRecorder;
  auto owner = std::make_unique<QObject>();
  QObject keeper;
  watchAll(owner.get(), ownedRecorder);
  auto cancelled = watchAll(&keeper, cancelledRecorder);
  // The Subscription returned here is discarded, yet this watch keeps delivering, so dropping the
  // handle does not end a watch.
  watchAll(&keeper, keptRecorder);
  settle();
  EXPECT_EQ(database->connection()->watchCount(), 3u);

  // A write is already queued, with its result on the way, when the owner goes.
  auto write = recordings().insertRecording(companion(session));
  // The owner goes and the cancel happens while the write is queued, so neither watch may take the
  // result that is already on its way.
  owner.reset();
  cancelled.cancel();
  runTask(std::move(write));
  settle();
  EXPECT_EQ(ownedRecorder.lists.size(), 1u);
  EXPECT_EQ(cancelledRecorder.lists.size(), 1u);
  EXPECT_EQ(keptRecorder.lists.size(), 2u);
  // The count falls from 3 to 1, which shows ended watches are removed from the connection.
  EXPECT_EQ(database->connection()->watchCount(), 1u);
}

TEST_F(WatchedQueryTest, DroppingTheDatabaseEndsItsWatchesAndFinishesQueuedCalls) {
  QObject owner;
  Recorder recorder;
  auto subscription = watchAll(&owner, recorder);
  settle();
  auto lastWrite = recordings().insertRecording(companion(session));
  // The database goes while the insert is still queued; the insert still completes with a valid
  // id, and the watch ends without a second delivery.
  database.reset();
  // The queued insert still ran and its awaiting coroutine resumes.
  EXPECT_TRUE(runTask(std::move(lastWrite)).id.isValidUuid());
  testing_support::drainEvents();
  EXPECT_FALSE(subscription.isActive());
  EXPECT_EQ(recorder.lists.size(), 1u);
}

TEST_F(WatchedQueryTest, AFailingQueryReportsToItsErrorHandler) {
  auto connection = database->connection();
  QObject owner;
  int values = 0;
  std::vector<std::string> errors;
  // The query throws before its return, so the value listener is never called; the error callback
  // runs at the start and again after the insert, which gives 2.
  WatchedQuery<int> failing(connection, {"recordings"}, [](SqliteConnection &db) {
    db.execute("SELECT * FROM no_such_table");
    return 0;
  });
  failing.listen(
      &owner, [&](int) { ++values; },
      [&](std::exception_ptr error) { errors.push_back(runtime::describeError(error)); });
  settle();
  insert(session);
  settle();
  EXPECT_EQ(values, 0);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("no_such_table"), std::string::npos) << errors[0];
}

// Watch callbacks run inside Qt's event dispatch; whatever they throw reaches the uncaught-error
// handler instead, and the watch goes on.
TEST_F(WatchedQueryTest, ACallbackThatThrowsGoesToTheUncaughtErrorHandler) {
  struct Case {
    const char *what;
    bool queryFails;
  };
  // One case throws from the value listener, the other from the error callback; the handler is
  // scoped to each iteration so the counts do not mix.
  const Case cases[] = {{"value listener", false}, {"error callback", true}};
  for (const auto &c : cases) {
    std::vector<std::string> uncaught;
    runtime::ScopedUncaughtErrorHandler handler(
        [&](std::exception_ptr error, const std::string &) {
          uncaught.push_back(runtime::describeError(error));
        });
    QObject owner;
    int calls = 0;
    WatchedQuery<int> query(database->connection(), {"recordings"},
                            [fails = c.queryFails](SqliteConnection &db) {
                              if (fails) {
                                db.execute("SELECT * FROM no_such_table");
                              }
                              return 1;
                            });
    auto subscription = query.listen(
        &owner,
        [&](int) {
          ++calls;
          throw std::runtime_error("listener broke");
        },
        [&](std::exception_ptr) {
          ++calls;
          throw std::runtime_error("listener broke");
        });
    settle();
    insert(session);
    settle();
    // Two calls: the first run and the re-run after the insert, so the throw did not stop the
    // watch.
    EXPECT_EQ(calls, 2) << c.what << ": the watch keeps running";
    ASSERT_EQ(uncaught.size(), 2u) << c.what;
    EXPECT_NE(uncaught[0].find("listener broke"), std::string::npos) << uncaught[0];
    EXPECT_TRUE(subscription.isActive()) << c.what;
  }
}

// What a following query is told about each write: the rows it touched, or everything when SQLite
// changed rows that its update hook did not report. "notes" has no foreign keys, so a delete
// without WHERE empties it at once, unreported row by row.
TEST_F(WatchedQueryTest, AFollowingQueryIsToldWhichRowsEachWriteTouched) {
  struct Case {
    const char *what;
    std::vector<std::vector<std::string>> writes; // issued without waiting in between
    bool everything;
    std::vector<std::int64_t> rowids;
  };
  // A recursive CTE inserts kMostTrackedRows + 1 rows in one statement, one more than RowChanges
  // follows.
  const std::string many = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < " + std::to_string(RowChanges::kMostTrackedRows + 1) +
                           ") INSERT INTO notes (text) SELECT 'x' FROM n";
  const Case cases[] = {
      {"insert", {{"INSERT INTO notes (rowid, text) VALUES (7, 'neu')"}}, false, {7}},
      {"update and delete", {{"UPDATE notes SET text = 'y' WHERE rowid = 1",
                              "DELETE FROM notes WHERE rowid = 2"}}, false, {1, 2}},
      {"writes that reach one run", {{"UPDATE notes SET text = 'y' WHERE rowid = 3"},
                                     {"UPDATE notes SET text = 'z' WHERE rowid = 1"},
                                     {"UPDATE notes SET text = 'w' WHERE rowid = 3"}}, false,
       {1, 3}},
      {"delete that empties the table", {{"DELETE FROM notes"}}, true, {}},
      {"more rows than are followed", {{many}}, true, {}},
  };
  auto connection = database->connection();
  for (const Case &c : cases) {
    // Every case starts from a new notes table holding rowids 1, 2 and 3, written under the name
    // "notes" so the watch sees it.
    runTask([](std::shared_ptr<DatabaseConnection> connection) -> QCoro::Task<> {
      auto call = connection->write({"notes"}, [](SqliteConnection &db) {
        db.execute("DROP TABLE IF EXISTS notes");
        db.execute("CREATE TABLE notes (text TEXT)");
        db.execute("INSERT INTO notes (text) VALUES ('1'), ('2'), ('3')");
      });
      co_await std::move(call);
    }(connection));
    std::vector<RowChanges> told;
    QObject owner;
    // following takes a factory that returns the run function; each run records its RowChanges and
    // returns the number of runs so far, so runs == 1 means the first run is done.
    auto query = WatchedQuery<int>::following(connection, {"notes"}, [&told] {
      return [&told](SqliteConnection &, const RowChanges &changes) {
        told.push_back(changes);
        return static_cast<int>(told.size());
      };
    });
    int runs = 0;
    query.listen(&owner, [&](int value) { runs = value; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return runs == 1; })) << c.what;
    std::vector<QCoro::Task<>> pending;
    for (const auto &statements : c.writes) {
      pending.push_back([](std::shared_ptr<DatabaseConnection> connection,
                           std::vector<std::string> statements) -> QCoro::Task<> {
        auto call = connection->write({"notes"}, [statements](SqliteConnection &db) {
          for (const auto &statement : statements) {
            db.execute(statement);
          }
        });
        co_await std::move(call);
      }(connection, statements));
    }
    for (auto &task : pending) {
      runTask(std::move(task));
    }
    settle();
    ASSERT_GE(told.size(), 2u) << c.what;
    EXPECT_TRUE(told.front().isEverything()) << c.what << ": the first run reads afresh";
    // Merges every change after the first run, because the writes may be spread over several runs.
    // The three updates give {1, 3}, with rowid 3 listed once.
    RowChanges since;
    for (std::size_t i = 1; i < told.size(); ++i) {
      since.merge(told[i]);
    }
    EXPECT_EQ(since.isEverything(), c.everything) << c.what;
    if (!c.everything) {
      EXPECT_EQ(since.rowids("notes"), c.rowids) << c.what;
    }
  }
}
