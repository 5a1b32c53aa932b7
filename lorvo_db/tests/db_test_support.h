#pragma once

// A fresh database file per test and small helpers to fill it.

#include "lorvo_db/app_database.h"
#include "lorvo_db/db_utils.h"
#include "lorvo_db/recordings_table_companion.h"

#include "testing/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace db_test {

using namespace std::chrono_literals;

class DatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    reopen();
  }

  // Drops the database object (and its worker) and opens the same file again.
  void reopen() {
    database.reset();
    database = std::make_unique<lorvo_db::AppDatabase>(
        lorvo_db::DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder.path()));
  }

  // Opens the file now. The tests need no write to reach the disk before the next one starts: without a sync per
  // commit, bursts of writes take milliseconds instead of seconds.
  void skipDiskSync() {
    testing_support::runTask(
        [](std::shared_ptr<lorvo_db::DatabaseConnection> connection) -> QCoro::Task<> {
          auto call = connection->read(
              [](lorvo_db::SqliteConnection &db) { db.execute("PRAGMA synchronous = OFF"); });
          co_await std::move(call);
        }(database->connection()));
  }

  QString databaseFile() const { return folder.path() + QStringLiteral("/app_db_v1.sqlite"); }

  lorvo_db::RecordingsDao &recordings() { return database->recordingsDao(); }

  lorvo_db::AppSessionId newSession() {
    return testing_support::runTask(database->appSessionsDao().insertAppSession({})).id;
  }

  static lorvo_db::RecordingsTableCompanion
  companion(lorvo_db::AppSessionId session, QString text = QStringLiteral("Hallo"),
            std::optional<lorvo_db::RecordingId> id = {}) {
    return lorvo_db::RecordingsTableCompanion::insert(
        lorvo_db::CloudRecordingId{QStringLiteral("cloud")}, session, QStringLiteral("model-a"),
        std::move(text), lorvo_db::RecordingFileType::aacLc, 2500ms, std::move(id));
  }

  lorvo_db::Recording insert(lorvo_db::AppSessionId session, QString text = QStringLiteral("Hallo"),
                             std::optional<lorvo_db::RecordingId> id = {}) {
    return testing_support::runTask(
        recordings().insertRecording(companion(session, std::move(text), std::move(id))));
  }

  // Waits until every call queued so far has run on the worker and its result (and any watch
  // result queued before it) has been delivered.
  void settle() {
    (void)testing_support::runTask(recordings().getRecording(lorvo_db::RecordingId{}));
    testing_support::drainEvents();
  }

  QTemporaryDir folder;
  std::unique_ptr<lorvo_db::AppDatabase> database;
};

} // namespace db_test
