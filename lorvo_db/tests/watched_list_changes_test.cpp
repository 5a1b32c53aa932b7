// A watched recording list keeps its rows between runs and re-reads only what a write touched.
// Each case writes to a table of known rows and checks that the list a watcher holds is the one
// a fresh read gives, in content and order.

#include "db_test_support.h"

#include "lorvo_db/sqlite_connection.h"

#include "runtime/tasks.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace lorvo_db;
using testing_support::runTask;

namespace {

// One write through the database: its statements run in one transaction.
using Write = std::vector<std::string>;

// "{A}" and "{B}" in a statement stand for the two sessions' ids.
std::string insertRow(const std::string &session, const std::string &text, int createdAt) {
  // Builds the INSERT as plain SQL text; session is either a "{A}"/"{B}" token or an id, the row
  // id is 32 random hex digits, and created_at and updated_at both take createdAt.
  return "INSERT INTO recordings (id, cloud_recording_id, session_id, model, generated_text, "
         "status, file_type, duration, created_at, updated_at) VALUES (lower(hex(randomblob(16))), "
         "'cloud', " +
         session + ", 'model', '" + text + "', 'waiting', 'aacLc', 1000, " +
         std::to_string(createdAt) + ", " + std::to_string(createdAt) + ")";
}

struct ListCase {
  const char *name;
  // Issued one after the other without waiting, so that their changes reach one re-run.
  std::vector<Write> writes;
  // The texts of session A's list afterwards, in list order.
  std::vector<std::string> expectedA;
};

// gtest calls this to print a ListCase in failure messages, so a failure names the case instead of
// dumping its bytes.
void PrintTo(const ListCase &c, std::ostream *out) {
  *out << c.name;
}

// Replaces every "{A}", then every "{B}"; each search restarts from the start, which ends because
// the digits put in never contain a token. For example, "session_id = {A}" with a = 5 becomes
// "session_id = 5".
std::string withSessions(std::string sql, std::int64_t a, std::int64_t b) {
  for (const auto &[token, id] : {std::pair{"{A}", a}, std::pair{"{B}", b}}) {
    const std::string placeholder(token);
    for (auto at = sql.find(placeholder); at != std::string::npos; at = sql.find(placeholder)) {
      sql.replace(at, placeholder.size(), std::to_string(id));
    }
  }
  return sql;
}

class WatchedListChangesTest : public db_test::DatabaseTest,
                               public ::testing::WithParamInterface<ListCase> {
protected:
  // Two sessions are made before the rows, because the rows refer to their ids.
  void SetUp() override {
    DatabaseTest::SetUp();
    skipDiskSync();
    sessionA = newSession();
    sessionB = newSession();
    // a1, a2, a3 a second apart, b1 between a1 and a2.
    run({{insertRow("{A}", "a1", 1000), insertRow("{B}", "b1", 1500), insertRow("{A}", "a2", 2000),
          insertRow("{A}", "a3", 3000)}});
  }

  // Ids are substituted here, then the connection and statements are passed by value to a lambda
  // that captures nothing, so the coroutine frame owns its own copies and outlives this call.
  // Naming "recordings" in write is what lets watches on that table re-run.
  QCoro::Task<> write(Write statements) {
    for (auto &statement : statements) {
      statement = withSessions(statement, sessionA.id, sessionB.id);
    }
    return [](std::shared_ptr<DatabaseConnection> connection,
              Write statements) -> QCoro::Task<> {
      auto call = connection->write({"recordings"}, [statements](SqliteConnection &db) {
        // All the statements of one Write commit together, so a watch sees their combined effect
        // rather than the states in between.
        SqliteTransaction transaction(db);
        for (const auto &statement : statements) {
          db.execute(statement);
        }
        transaction.commit();
      });
      co_await std::move(call);
    }(database->connection(), std::move(statements));
  }

  // Every write is started before any is awaited, so they queue up together and can fall into one
  // re-run of the watch; settle then waits for the deliveries.
  void run(std::vector<Write> writes) {
    std::vector<QCoro::Task<>> pending;
    for (auto &statements : writes) {
      pending.push_back(write(std::move(statements)));
    }
    for (auto &task : pending) {
      runTask(std::move(task));
    }
    settle();
  }

  // The list a new watch reads afresh.
  std::vector<Recording> freshList(std::optional<AppSessionId> session) {
    // A new owner and a new listen give a first, full read; the owner is destroyed on return,
    // which ends the watch. If the wait times out, the EXPECT has already failed and an empty list
    // is returned.
    QObject owner;
    std::optional<std::vector<Recording>> list;
    recordings().streamRecordings(session).listen(
        &owner, [&](const std::vector<Recording> &rows) { list = rows; });
    EXPECT_TRUE(testing_support::waitUntil([&] { return list.has_value(); }));
    return list.value_or(std::vector<Recording>{});
  }

  static std::vector<std::string> texts(const std::vector<Recording> &rows) {
    std::vector<std::string> out;
    for (const auto &row : rows) {
      out.push_back(row.generatedText.toStdString());
    }
    return out;
  }

  AppSessionId sessionA;
  AppSessionId sessionB;
};

} // namespace

// One watch follows session A and one follows every session. Each is compared after the writes
// with a fresh read, so an incrementally updated list has to match a full read in content and
// order.
TEST_P(WatchedListChangesTest, TheWatchedListIsTheFreshList) {
  const ListCase &c = GetParam();
  QObject owner;
  std::vector<std::vector<Recording>> seenA;
  std::vector<std::vector<Recording>> seenAll;
  recordings().streamRecordings(sessionA).listen(
      &owner, [&](const std::vector<Recording> &rows) { seenA.push_back(rows); });
  recordings().streamRecordings().listen(
      &owner, [&](const std::vector<Recording> &rows) { seenAll.push_back(rows); });
  ASSERT_TRUE(testing_support::waitUntil([&] { return !seenA.empty() && !seenAll.empty(); }));
  ASSERT_EQ(texts(seenA.back()), (std::vector<std::string>{"a1", "a2", "a3"}));
  const std::size_t runsBefore = seenA.size();

  run(c.writes);

  ASSERT_GT(seenA.size(), runsBefore) << "the write did not re-run the watch";
  EXPECT_EQ(texts(seenA.back()), c.expectedA);
  // Recording equality compares whole rows, so updated fields count too, not just the texts.
  EXPECT_EQ(seenA.back(), freshList(sessionA));
  EXPECT_EQ(seenAll.back(), freshList(std::nullopt));
}

namespace {

// Builds a single Write, so all count inserts share one transaction; created_at starts at 4000,
// after a3, and {statements} wraps it as a one-element vector.
std::vector<Write> manyInserts(int count) {
  Write statements;
  for (int i = 0; i < count; ++i) {
    statements.push_back(insertRow("{A}", "n", 4000 + i));
  }
  return {statements};
}

std::vector<std::string> a123AndMany(int count) {
  std::vector<std::string> texts{"a1", "a2", "a3"};
  texts.insert(texts.end(), static_cast<std::size_t>(count), "n");
  return texts;
}

// Session A's list is ordered by created_at. In BurstOfSeparateWrites, a1 is deleted and b1 (1500)
// joins A, which gives b1, a2 (2000), neux (2500), a3 (3000). ReplaceOfARow keeps a2's rowid but
// moves it to 3500, after a3. The last case touches one row more than RowChanges follows.
const ListCase kListCases[] = {
    {"InsertNewest", {{insertRow("{A}", "neu", 4000)}}, {"a1", "a2", "a3", "neu"}},
    {"InsertOlderThanOthers", {{insertRow("{A}", "alt", 1200)}}, {"a1", "alt", "a2", "a3"}},
    {"InsertInTheSameSecondGoesAfter", {{insertRow("{A}", "gleich", 2000)}},
     {"a1", "a2", "gleich", "a3"}},
    {"InsertIntoTheOtherSession", {{insertRow("{B}", "b2", 2500)}}, {"a1", "a2", "a3"}},
    {"UpdateText",
     {{"UPDATE recordings SET generated_text = 'a2x' WHERE generated_text = 'a2'"}},
     {"a1", "a2x", "a3"}},
    {"UpdateMovesTheRow",
     {{"UPDATE recordings SET created_at = 5000 WHERE generated_text = 'a1'"}},
     {"a2", "a3", "a1"}},
    {"UpdateLeavesTheSession",
     {{"UPDATE recordings SET session_id = {B} WHERE generated_text = 'a2'"}},
     {"a1", "a3"}},
    {"UpdateJoinsTheSession",
     {{"UPDATE recordings SET session_id = {A} WHERE generated_text = 'b1'"}},
     {"a1", "b1", "a2", "a3"}},
    {"Delete", {{"DELETE FROM recordings WHERE generated_text = 'a2'"}}, {"a1", "a3"}},
    {"DeleteEverything", {{"DELETE FROM recordings"}}, {}},
    {"MixInOneTransaction",
     {{insertRow("{A}", "neu", 2500),
       "UPDATE recordings SET generated_text = 'a1x' WHERE generated_text = 'a1'",
       "DELETE FROM recordings WHERE generated_text = 'a3'",
       "UPDATE recordings SET generated_text = 'neux' WHERE generated_text = 'neu'"}},
     {"a1x", "a2", "neux"}},
    {"InsertedAndDeletedInOneTransaction",
     {{insertRow("{A}", "kurz", 2500), "DELETE FROM recordings WHERE generated_text = 'kurz'"}},
     {"a1", "a2", "a3"}},
    // The newest rowid is free again after its row is deleted, and the insert takes it.
    {"NewRowTakesTheRowidOfADeletedOne",
     {{"DELETE FROM recordings WHERE generated_text = 'a3'", insertRow("{A}", "neu", 500)}},
     {"neu", "a1", "a2"}},
    {"RolledBackSavepoint",
     {{"SAVEPOINT trial", insertRow("{A}", "verworfen", 2500),
       "UPDATE recordings SET generated_text = 'a1x' WHERE generated_text = 'a1'",
       "DELETE FROM recordings WHERE generated_text = 'a2'", "ROLLBACK TO trial",
       "RELEASE trial"}},
     {"a1", "a2", "a3"}},
    {"ReplaceOfARow",
     {{"INSERT OR REPLACE INTO recordings (rowid, id, cloud_recording_id, session_id, model, "
       "generated_text, status, file_type, duration, created_at) SELECT rowid, id, "
       "cloud_recording_id, session_id, model, 'a2r', status, file_type, duration, 3500 FROM "
       "recordings WHERE generated_text = 'a2'"}},
     {"a1", "a3", "a2r"}},
    {"BurstOfSeparateWrites",
     {{insertRow("{A}", "neu", 2500)},
      {"UPDATE recordings SET generated_text = 'neux' WHERE generated_text = 'neu'"},
      {"DELETE FROM recordings WHERE generated_text = 'a1'"},
      {"UPDATE recordings SET session_id = {A} WHERE generated_text = 'b1'"}},
     {"b1", "a2", "neux", "a3"}},
    {"WriteOfMoreRowsThanAreFollowedOneByOne",
     manyInserts(static_cast<int>(RowChanges::kMostTrackedRows) + 1),
     a123AndMany(static_cast<int>(RowChanges::kMostTrackedRows) + 1)},
};

} // namespace

// Names each instance after ListCase::name, for example
// …/TheWatchedListIsTheFreshList/InsertNewest, so the names have to stay unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Writes, WatchedListChangesTest, ::testing::ValuesIn(kListCases),
                         [](const auto &info) { return std::string(info.param.name); });
