#include "db_test_support.h"

#include "lorvo_db/app_database_schema.h"
#include "lorvo_db/sqlite_connection.h"
#include "lorvo_db/sqlite_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace lorvo_db;
using testing_support::runTask;

namespace {

// One row of sqlite_master; whole lists of these are compared to detect any schema change.
struct Entity {
  std::string type;
  std::string name;
  std::string sql;
  bool operator==(const Entity &) const = default;
};

// ORDER BY rowid lists the entries in the order in which they were created.
std::vector<Entity> schemaOf(const QString &file) {
  auto db = SqliteConnection::open(file.toStdString());
  auto statement = db.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
  std::vector<Entity> entities;
  while (statement.step()) {
    // An entry whose sql is NULL is read as an empty string.
    entities.push_back({statement.text(0), statement.text(1), statement.text(2)});
  }
  return entities;
}

struct Column {
  std::string name;
  std::string type;
  bool notNull;
  std::string defaultValue;
  int primaryKey;
  bool operator==(const Column &) const = default;
  friend std::ostream &operator<<(std::ostream &out, const Column &c) {
    return out << c.name << " " << c.type << (c.notNull ? " NOT NULL" : "") << " DEFAULT "
               << c.defaultValue << " pk " << c.primaryKey;
  }
};

std::vector<Column> columnsOf(const QString &file, const std::string &table) {
  auto db = SqliteConnection::open(file.toStdString());
  auto statement = db.prepare("SELECT name, type, \"notnull\", dflt_value, pk "
                              "FROM pragma_table_info(?) ORDER BY cid");
  statement.bind(1, table);
  std::vector<Column> columns;
  while (statement.step()) {
    columns.push_back({statement.text(0), statement.text(1), statement.int64(2) != 0,
                       statement.optionalText(3).value_or(""),
                       static_cast<int>(statement.int64(4))});
  }
  return columns;
}

// The default expression that both time columns are expected to report.
const std::string kNow = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)";

class AppDatabaseSchemaTest : public db_test::DatabaseTest {};

} // namespace

TEST_F(AppDatabaseSchemaTest, FreshFileHasExactlyTheSchemaEntitiesInCreationOrder) {
  newSession(); // the first call opens the file
  std::vector<Entity> entities = schemaOf(databaseFile());
  // AUTOINCREMENT keeps its counters in SQLite's own table; it is not part of our schema.
  // SQLite's own objects (the AUTOINCREMENT counters, the primary key's automatic index) are not
  // part of our schema.
  std::erase_if(entities, [](const Entity &e) { return e.name.rfind("sqlite_", 0) == 0; });
  std::vector<std::pair<std::string, std::string>> order;
  for (const auto &e : entities) {
    order.emplace_back(e.type, e.name);
  }
  // The schema entries must appear in exactly this order of creation.
  const std::vector<std::pair<std::string, std::string>> expected{{"table", "app_sessions"},
                                                                  {"table", "recordings"},
                                                                  {"index", "recordings_idx"},
                                                                  {"index", "app_sessions_idx"}};
  ASSERT_EQ(order, expected);
  EXPECT_EQ(entities[2].sql, "CREATE INDEX recordings_idx ON recordings (id)");
  EXPECT_EQ(entities[3].sql, "CREATE INDEX app_sessions_idx ON app_sessions (id)");
  EXPECT_NE(entities[0].sql.find("AUTOINCREMENT"), std::string::npos) << entities[0].sql;
  EXPECT_NE(entities[1].sql.find("REFERENCES app_sessions (id)"), std::string::npos)
      << entities[1].sql;
  EXPECT_NE(entities[1].sql.find("PRIMARY KEY (id)"), std::string::npos) << entities[1].sql;
}

TEST_F(AppDatabaseSchemaTest, ColumnsHaveTheirTypesConstraintsAndDefaults) {
  newSession();
  const std::string now = kNow;
  // The app_sessions id is INTEGER, NOT NULL, without a default, and the first column of the
  // primary key.
  const std::vector<Column> sessions{{"id", "INTEGER", true, "", 1},
                                     {"created_at", "INTEGER", true, now, 0},
                                     {"updated_at", "INTEGER", true, now, 0}};
  EXPECT_EQ(columnsOf(databaseFile(), "app_sessions"), sessions);
  const std::vector<Column> recordings{
      {"id", "TEXT", true, "", 1},
      {"cloud_recording_id", "TEXT", true, "", 0},
      {"session_id", "INTEGER", true, "", 0},
      {"model", "TEXT", true, "", 0},
      {"generated_text", "TEXT", true, "", 0},
      {"edited_text", "TEXT", false, "", 0},
      {"status", "TEXT", true, "", 0},
      {"file_type", "TEXT", true, "", 0},
      {"duration", "INTEGER", true, "", 0},
      {"created_at", "INTEGER", true, now, 0},
      {"updated_at", "INTEGER", true, now, 0},
  };
  EXPECT_EQ(columnsOf(databaseFile(), "recordings"), recordings);

  auto db = SqliteConnection::open(databaseFile().toStdString());
  auto keys =
      db.prepare("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('recordings')");
  ASSERT_TRUE(keys.step());
  EXPECT_EQ(keys.text(0), "app_sessions");
  EXPECT_EQ(keys.text(1), "session_id");
  EXPECT_EQ(keys.text(2), "id");
  // A second step that finds a row would mean more than one foreign key.
  EXPECT_FALSE(keys.step());
}

TEST_F(AppDatabaseSchemaTest, ReopeningAnEarlierFileKeepsItsRowsAndSchema) {
  const AppSessionId session = newSession();
  const Recording stored = insert(session, QStringLiteral("bleibt"));
  const auto schemaBefore = schemaOf(databaseFile());

  // reopen builds a new connection to the same file, so the checks below run on what was read back
  // from disk.
  reopen();
  EXPECT_EQ(runTask(recordings().getRecording(stored.id)), stored);
  // The next session id continues from the last one, so the AUTOINCREMENT counter survived the
  // reopen.
  EXPECT_EQ(newSession().id, session.id + 1);
  EXPECT_EQ(schemaOf(databaseFile()), schemaBefore);
}

TEST_F(AppDatabaseSchemaTest, ForeignKeysAreEnforcedOnEveryOpen) {
  for (int open = 0; open < 2; ++open) {
    // No session 999 exists, so the insert must fail on the foreign key; the loop checks this both
    // before and after a reopen.
    const auto companion = DatabaseTest::companion(AppSessionId{999});
    EXPECT_THROW(runTask(recordings().insertRecording(companion)), SqliteError) << open;
    reopen();
  }
  // The failed inserts stored nothing: a lookup by a default RecordingId finds no row.
  EXPECT_TRUE(runTask(recordings().getRecording(RecordingId{})) == std::nullopt);
}

namespace {

QByteArray bytesOf(const QString &file) {
  QFile in(file);
  EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
  return in.readAll();
}

} // namespace

// A file of a newer program may hold data this one cannot read or would damage: it is refused
// with a clear message, and nothing in it changes.
TEST_F(AppDatabaseSchemaTest, AFileOfAnUnknownSchemaVersionIsRefusedAndLeftUntouched) {
  struct Case {
    int version;
  };
  // One version above the known one, a far larger one and a negative one.
  for (const Case c : {Case{2}, Case{77}, Case{-1}}) {
    // The fixture's connection is dropped and the file removed, so that the test can write a file
    // of its own.
    database.reset();
    QFile::remove(databaseFile());
    {
      auto db = SqliteConnection::open(databaseFile().toStdString());
      db.execute("CREATE TABLE future (x TEXT)");
      db.execute("PRAGMA user_version = " + std::to_string(c.version));
    }
    const QByteArray before = bytesOf(databaseFile());
    reopen();
    // A second attempt must be refused in the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        newSession();
        ADD_FAILURE() << "version " << c.version << " was opened";
      } catch (const DatabaseVersionError &error) {
        EXPECT_EQ(error.version(), c.version);
        const std::string message = error.what();
        EXPECT_NE(message.find("schema version " + std::to_string(c.version)), std::string::npos)
            << message;
        EXPECT_NE(message.find(databaseFile().toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find("newer Lorvo"), std::string::npos) << message;
      }
    }
    EXPECT_THROW(runTask(recordings().getRecording(RecordingId{})), DatabaseVersionError);
    database.reset();
    // Identical bytes show that nothing was written, not even a schema upgrade.
    EXPECT_EQ(bytesOf(databaseFile()), before) << "version " << c.version;
    // Only the test's own table "future" is present.
    EXPECT_EQ(schemaOf(databaseFile()).size(), 1u);
    // No journal is left either, so no write was even started.
    EXPECT_FALSE(QFileInfo::exists(databaseFile() + "-journal"));
  }
}

// A file that is no database, or one of a newer program, is refused at the open as unusable,
// naming the file and the reason, before anything is written to it.
TEST_F(AppDatabaseSchemaTest, AnUnusableFileIsRefusedWithItsPathAndReasonAndLeftByteForByte) {
  struct Case {
    const char *name;
    std::function<void()> write;
    UnusableDatabaseReason reason;
  };
  const std::vector<Case> cases = {
      {"a text file",
       [this] {
         QFile file(databaseFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray("my notes, not a database\n").repeated(200));
       },
       UnusableDatabaseReason::notADatabase},
      {"random bytes after an SQLite-like start",
       [this] {
         QFile file(databaseFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // A start that resembles an SQLite header, followed by filler bytes.
         QByteArray bytes("SQLite format 2");
         bytes.append(4096, '\x5a');
         file.write(bytes);
       },
       UnusableDatabaseReason::notADatabase},
      {"a newer program's database",
       [this] {
         auto db = SqliteConnection::open(databaseFile().toStdString());
         db.execute("CREATE TABLE future (x TEXT)");
         db.execute("PRAGMA user_version = 2");
       },
       UnusableDatabaseReason::newerVersion},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    database.reset();
    QFile::remove(databaseFile());
    // Each case writes its own file before the fixture reopens.
    c.write();
    const QByteArray before = bytesOf(databaseFile());
    reopen();
    try {
      newSession();
      ADD_FAILURE() << "the file was opened";
    } catch (const UnusableDatabaseError &error) {
      EXPECT_EQ(error.reason(), c.reason);
      EXPECT_EQ(QString::fromStdString(error.file()), databaseFile());
      EXPECT_NE(std::string(error.what()).find(databaseFile().toStdString()), std::string::npos)
          << error.what();
    }
    database.reset();
    EXPECT_EQ(bytesOf(databaseFile()), before);
    // No side file may have been created beside the refused file.
    for (const char *side : {"-journal", "-wal", "-shm"}) {
      EXPECT_FALSE(QFileInfo::exists(databaseFile() + side)) << side;
    }
  }
}

TEST(DbUtils, RefusesNamesThatAreNotPlainFileNamesAndRelativeFolders) {
  QTemporaryDir folder;
  // Names that are empty, contain "..", a slash, a backslash or a space, or start with a dot must
  // all be refused.
  for (const char *name : {"", "../app_db_v1", "a/b", ".hidden", "x\\y", "name with space"}) {
    EXPECT_THROW(DbUtils::openSqliteDatabase(QString::fromUtf8(name), folder.path()),
                 std::invalid_argument)
        << name;
  }
  // Folders that are empty or relative must be refused too.
  for (const char *base : {"", "relative/folder", "./here"}) {
    EXPECT_THROW(DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), QString::fromUtf8(base)),
                 std::invalid_argument)
        << base;
  }
}

TEST(DbUtils, CreatesTheApplicationFolderAndTheFileOnFirstUse) {
  QTemporaryDir root;
  const QString folder = root.path() + QStringLiteral("/deep/Lorvo");
  auto connection = DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder);
  // openSqliteDatabase does not touch the disk; the folder appears only once a query runs.
  EXPECT_FALSE(QFileInfo::exists(folder)) << "opens only on first use";
  AppDatabase database(connection);
  // The first session in a new file gets id 1.
  EXPECT_EQ(runTask(database.appSessionsDao().insertAppSession({})).id, AppSessionId{1});
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/app_db_v1.sqlite")).isFile());
}
