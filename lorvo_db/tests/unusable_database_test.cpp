// Moving an unusable database aside: the dated name, the files SQLite keeps beside it, earlier
// copies never replaced, and a move that fails leaves every file where it was.
#include "db_test_support.h"

#include "lorvo_db/unusable_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

using lorvo_db::setAsideUnusableDatabase;
using lorvo_db::unusableDatabaseAsideName;

const QDate kDay(2026, 12, 15);

// Every file of the folder with its contents.
std::map<QString, QByteArray> filesIn(const QString &folder) {
  std::map<QString, QByteArray> files;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    QFile file(folder + u'/' + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    files[name] = file.readAll();
  }
  return files;
}

void write(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

TEST(UnusableDatabaseTest, TheAsideNameCarriesTheDayAndThenANumber) {
  EXPECT_EQ(unusableDatabaseAsideName("/data/app_db_v1.sqlite", kDay),
            "/data/app_db_v1.sqlite.unusable-2026-12-15");
  EXPECT_EQ(unusableDatabaseAsideName("/data/app_db_v1.sqlite", kDay, 2),
            "/data/app_db_v1.sqlite.unusable-2026-12-15.2");
}

TEST(UnusableDatabaseTest, MovesTheFileWithItsSideFilesToTheFirstFreeNameAndReplacesNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.path() + "/app_db_v1.sqlite";
  write(file, "not a database");
  write(file + "-journal", "journal");
  write(file + "-wal", "wal");
  // Earlier copies of the day: the first name, and a side file of the second.
  write(unusableDatabaseAsideName(file, kDay), "first copy");
  write(unusableDatabaseAsideName(file, kDay, 2) + "-wal", "second copy's wal");
  const auto before = filesIn(folder.path());

  const QString aside = setAsideUnusableDatabase(file, kDay);
  EXPECT_EQ(aside, unusableDatabaseAsideName(file, kDay, 3));
  auto expected = before;
  for (const QString suffix : {"", "-journal", "-wal"}) {
    expected.erase("app_db_v1.sqlite" + suffix);
    expected["app_db_v1.sqlite.unusable-2026-12-15.3" + suffix] =
        before.at("app_db_v1.sqlite" + suffix);
  }
  EXPECT_EQ(filesIn(folder.path()), expected);

  // A database opened under the old name is a new one.
  lorvo_db::AppDatabase database(
      lorvo_db::DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder.path()));
  EXPECT_EQ(testing_support::runTask(database.appSessionsDao().insertAppSession({})).id.id, 1);
}

// Names just too long for the file system make the renames fail, even for root: the database's
// own, or only that of its journal, after the database itself has moved.
TEST(UnusableDatabaseTest, AMoveThatFailsSaysWhyAndLeavesEveryFileWhereItWas) {
  struct Case {
    const char *name;
    int nameLength;
  };
  // NAME_MAX is 255: ".unusable-2026-12-15" adds 20, "-journal" 8 more.
  for (const Case c : {Case{"the database's name", 240}, Case{"its journal's name", 230}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.path() + u'/' + QString(c.nameLength, u'd');
    write(file, "not a database");
    write(file + "-journal", "journal");
    const auto before = filesIn(folder.path());
    try {
      setAsideUnusableDatabase(file, kDay);
      ADD_FAILURE() << "the move succeeded";
    } catch (const std::runtime_error &error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file.toStdString() + " could not be moved aside"), std::string::npos)
          << message;
      EXPECT_NE(message.find("File name too long"), std::string::npos) << message;
    }
    EXPECT_EQ(filesIn(folder.path()), before);
  }
}

TEST(UnusableDatabaseTest, AFileThatIsGoneIsNotMoved) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  EXPECT_THROW(setAsideUnusableDatabase(folder.path() + "/app_db_v1.sqlite", kDay),
               std::runtime_error);
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

} // namespace
