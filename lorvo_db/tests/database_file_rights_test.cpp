// The database holds every transcript of the session: its folder, its file and the files SQLite
// keeps beside it are for the user alone, on the real file system.
#include "lorvo_db/app_database.h"
#include "lorvo_db/db_utils.h"
#include "testing/file_mode.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>

#include <sys/stat.h>

using namespace lorvo_db;
using testing_support::runTask;

namespace {

using testing_support::modeOf;

// A plain SQLite connection beside the program's, to make SQLite write its side files.
void runBeside(const QString &file, const char *sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
  char *error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class DatabaseFileRightsTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(root.isValid()); }

  void openAndWrite() {
    AppDatabase database(DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder));
    runTask(database.appSessionsDao().insertAppSession({}));
  }

  QTemporaryDir root;
  const QString folder = root.path() + QStringLiteral("/data/Lorvo");
  const QString file = folder + QStringLiteral("/app_db_v1.sqlite");
};

TEST_F(DatabaseFileRightsTest, ANewDatabaseAndEverySideFileOfItAreForTheUserAlone) {
  openAndWrite();
  EXPECT_EQ(modeOf(root.path() + QStringLiteral("/data")), 0700u);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);

  // SQLite gives its journal and its write-ahead log (with the shared memory beside it) the
  // database file's mode; a kept journal and an open WAL show which mode that is.
  runBeside(file, "PRAGMA journal_mode = PERSIST; INSERT INTO app_sessions DEFAULT VALUES;");
  ASSERT_TRUE(QFileInfo::exists(file + "-journal"));
  EXPECT_EQ(modeOf(file + "-journal"), 0600u);

  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; INSERT INTO app_sessions DEFAULT VALUES;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const char *suffix : {"-wal", "-shm"}) {
    ASSERT_TRUE(QFileInfo::exists(file + suffix)) << suffix;
    EXPECT_EQ(modeOf(file + suffix), 0600u) << suffix;
  }
  sqlite3_close(db);
}

TEST_F(DatabaseFileRightsTest, AnEarlierVersionsDatabaseAndItsSideFilesAreNarrowedAtTheOpen) {
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  runBeside(file, "CREATE TABLE earlier (x INTEGER);");
  const char *const sideFiles[] = {"-journal", "-wal", "-shm"};
  for (const char *suffix : sideFiles) {
    QFile side(file + suffix);
    ASSERT_TRUE(side.open(QIODevice::WriteOnly)) << suffix;
  }
  for (const QString &made : {file, file + "-journal", file + "-wal", file + "-shm"}) {
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0644), 0);
  }

  openAndWrite();
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);
  // A database out of WAL mode leaves those two alone; the journal goes with the first commit.
  for (const char *suffix : {"-wal", "-shm"}) {
    ASSERT_TRUE(QFileInfo::exists(file + suffix)) << suffix;
    EXPECT_EQ(modeOf(file + suffix), 0600u) << suffix;
  }
  if (QFileInfo::exists(file + "-journal")) {
    EXPECT_EQ(modeOf(file + "-journal"), 0600u);
  }
}

} // namespace
