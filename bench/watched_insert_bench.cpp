// Inserting a recording and receiving the watched query's new result, with 10,000 rows in the
// table, against the same insert and select done with plain SQLite calls on the calling thread.
// Prints the ratio of the two at the end.

#include "lorvo_db/app_database.h"
#include "lorvo_db/app_database_schema.h"
#include "lorvo_db/db_utils.h"
#include "lorvo_db/sqlite_connection.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

using namespace lorvo_db;
using namespace std::chrono_literals;

namespace {

constexpr int kRows = 10'000;

// Fills "recordings" with kRows rows of session 1 in one transaction.
void fillTable(SqliteConnection &db) {
  // Creates the session that every row below refers to as session 1.
  db.execute("INSERT INTO app_sessions DEFAULT VALUES");
  // One transaction, so the 10,000 inserts are committed once rather than each on its own.
  SqliteTransaction transaction(db);
  auto insert = db.prepare("INSERT INTO recordings (id, cloud_recording_id, session_id, model, "
                           "generated_text, status, file_type, duration) "
                           "VALUES (?, ?, 1, 'model', ?, 'waiting', 'aacLc', 2500)");
  for (int i = 0; i < kRows; ++i) {
    // The same fresh id serves as both id and cloud_recording_id.
    const std::string id = RecordingId::generate().id.toStdString();
    insert.bindAll({id, id, "Ein kurzer diktierter Satz Nummer " + std::to_string(i) + "."});
    insert.run();
    // Reset lets the same prepared statement be bound and run again on the next pass.
    insert.reset();
  }
  transaction.commit();
}

// Drives a QCoro task to its end from plain code. The wrapping coroutine stores the task's result,
// and Qt events are processed until that result exists. The task's continuation has to be
// delivered through this thread's event loop, or the loop never ends.
template <typename T> T await(QCoro::Task<T> &&task) {
  std::optional<T> result;
  auto done = [](QCoro::Task<T> inner, std::optional<T> &out) -> QCoro::Task<> {
    out = co_await std::move(inner);
  }(std::move(task), result);
  while (!result) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return std::move(*result);
}

void BM_WatchedInsert(benchmark::State &state) {
  QTemporaryDir folder;
  auto connection = DbUtils::openSqliteDatabase(QStringLiteral("bench_db"), folder.path());
  AppDatabase database(connection);
  // The write names the "recordings" table it changes.
  auto filled = connection->write({"recordings"}, [](SqliteConnection &db) { fillTable(db); });
  // Wraps the write's task in one that yields a value, so that await has a result to wait for.
  await([](auto call) -> QCoro::Task<bool> {
    co_await std::move(call);
    co_return true;
  }(std::move(filled)));

  QObject owner;
  std::size_t delivered = 0;
  // Each delivered result replaces delivered with its row count. The loop below waits for the
  // first full result of 10,000 rows, so the timed work starts from a settled query.
  database.recordingsDao()
      .streamRecordings(AppSessionId{1})
      .listen(&owner, [&](const std::vector<Recording> &rows) { delivered = rows.size(); });
  while (delivered < static_cast<std::size_t>(kRows)) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  for (auto _ : state) {
    // Each insert adds one row to session 1, so the new result is one row longer. An iteration
    // therefore lasts until the insert, the re-query and the delivery have all happened.
    const std::size_t target = delivered + 1;
    auto insert = database.recordingsDao().insertRecording(RecordingsTableCompanion::insert(
        CloudRecordingId{QStringLiteral("cloud")}, AppSessionId{1}, QStringLiteral("model"),
        QStringLiteral("Ein neuer Satz."), RecordingFileType::aacLc, 2500ms));
    while (delivered < target) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    benchmark::DoNotOptimize(insert);
  }
}

// The baseline: the same insert and a full select of session 1, run back to back on this thread
// with no watcher.
void BM_RawInsertAndSelect(benchmark::State &state) {
  QTemporaryDir folder;
  const std::string path = (folder.path() + QStringLiteral("/raw.sqlite")).toStdString();
  {
    auto db = SqliteConnection::open(path);
    createAppDatabaseSchema(db);
    db.execute("PRAGMA foreign_keys = ON;");
    fillTable(db);
  }
  sqlite3 *db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
  sqlite3_stmt *insert = nullptr;
  // With RETURNING, the insert yields its row as the watched insert's path would; the loop at 915
  // steps through it.
  sqlite3_prepare_v2(db,
                     "INSERT INTO recordings (id, cloud_recording_id, session_id, model, "
                     "generated_text, status, file_type, duration) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                     "RETURNING id, cloud_recording_id, session_id, model, generated_text, "
                     "edited_text, status, file_type, duration, created_at, updated_at",
                     -1, &insert, nullptr);
  sqlite3_stmt *select = nullptr;
  // The same 11 columns for every row of the session, in creation order.
  sqlite3_prepare_v2(db,
                     "SELECT id, cloud_recording_id, session_id, model, generated_text, "
                     "edited_text, status, file_type, duration, created_at, updated_at "
                     "FROM recordings WHERE session_id = ? ORDER BY created_at ASC, rowid ASC",
                     -1, &select, nullptr);

  for (auto _ : state) {
    const std::string id = RecordingId::generate().id.toStdString();
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "cloud", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, 1);
    sqlite3_bind_text(insert, 4, "model", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, "Ein neuer Satz.", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, "waiting", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 7, "aacLc", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 8, 2500);
    while (sqlite3_step(insert) == SQLITE_ROW) {
    }
    sqlite3_reset(insert);

    sqlite3_bind_int64(select, 1, 1);
    std::size_t rows = 0;
    std::size_t bytes = 0;
    // Asking each column's byte count makes SQLite produce every value, which stands in for
    // building the rows.
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 0; column < 11; ++column) {
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, column));
      }
      ++rows;
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_close_v2(db);
}

// Real time is measured because the watched benchmark spends its time waiting in the event loop,
// which CPU time would not count.
BENCHMARK(BM_WatchedInsert)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsertAndSelect)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The two figures are matched by benchmark name, and the ratio is printed only once both have
  // run without error.
  reporter.printRatio("BM_WatchedInsert", "BM_RawInsertAndSelect",
                      "watched insert / raw insert+select", "within 1.5x");
  benchmark::Shutdown();
  return 0;
}
