/*
 * Checks how the folder SQLite uses for temporary files is prepared. preparePrivateFolder either
 * creates a folder for the current user with mode 0700 or narrows an existing one to that mode. It
 * throws std::runtime_error for links, plain files, dangling links, relative or empty paths and
 * folders owned by another user, and leaves their targets unchanged. After a database is opened
 * and written to, sqlite3_temp_directory names the configured folder. When the shared folder under
 * TMPDIR cannot be used, prepareSqliteTempFolder creates a private sibling with a "-" suffix and
 * uses that instead.
 */
#include "lorvo_db/app_database.h"
#include "lorvo_db/db_utils.h"
#include "lorvo_db/sqlite_temp_directory.h"
#include "testing/file_mode.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace lorvo_db;

namespace {

using testing_support::modeOf;

// Each test works below its own fresh QTemporaryDir, and path joins a relative name onto it.
class PrivateFolderTest : public ::testing::Test {
protected:
  // Every path in these tests lies below root, so nothing can be checked without it.
  void SetUp() override { ASSERT_TRUE(root.isValid()); }
  QString path(const char *name) const { return root.path() + u'/' + QLatin1String(name); }
  QTemporaryDir root;
};

} // namespace

TEST_F(PrivateFolderTest, AMissingFolderIsCreatedForTheUserOnly) {
  // The parent is missing as well, so preparing the folder has to create the intermediate folder
  // too.
  const QString folder = path("parent/Lorvo");
  preparePrivateFolder(folder);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(PrivateFolderTest, AnOwnFolderWithWiderRightsIsNarrowed) {
  const QString folder = path("Lorvo");
  // mkdir's mode is reduced by the umask, so the chmod after it sets the wide bits, setgid among
  // them, for certain; preparePrivateFolder must clear all of them.
  ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02777), 0);
  preparePrivateFolder(folder);
  EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(PrivateFolderTest, UnsafeFoldersAreRefused) {
  const QString target = path("target");
  ASSERT_TRUE(QDir().mkdir(target));
  // The target's 0755 is checked again at the end, which proves that refusing the link did not
  // chmod through it.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
  ASSERT_TRUE(QFile::link(target, path("link")));
  QFile file(path("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString dangling = path("dangling");
  // The dangling link points at a name that does not exist, so any attempt to create through it
  // would make "nowhere" appear.
  ASSERT_TRUE(QFile::link(path("nowhere"), dangling));

  for (const QString &unsafe :
       {path("link"), path("file"), dangling, QStringLiteral("relative/Lorvo"), QString()}) {
    EXPECT_THROW(preparePrivateFolder(unsafe), std::runtime_error) << unsafe.toStdString();
  }
  EXPECT_EQ(modeOf(target), 0755u) << "a link's target must not be changed";
  EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

TEST_F(PrivateFolderTest, AFolderOfAnotherUserIsRefused) {
  // Handing a folder to another uid needs chown rights, so the test only runs as root.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to hand a folder to another user";
  }
  const QString folder = path("Lorvo");
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  EXPECT_THROW(preparePrivateFolder(folder), std::runtime_error);
  // The mode is unchanged, which shows the refusal comes before any chmod.
  EXPECT_EQ(modeOf(folder), 0777u);
}

// Uses the real configured folder rather than root, because sqlite3_temp_directory is a
// process-wide SQLite global.
TEST(SqliteTempDirectory, TheFirstOpenHandsSqliteThePrivateFolder) {
  QTemporaryDir data;
  AppDatabase database(DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), data.path()));
  testing_support::runTask(database.appSessionsDao().insertAppSession({}));

  const QString folder = SqliteTempDirectory::configuredFolder();
  EXPECT_EQ(folder, sqliteTempFolderPath());
  // A null pointer would mean the open never handed SQLite a folder.
  ASSERT_NE(sqlite3_temp_directory, nullptr);
  EXPECT_EQ(QString::fromUtf8(sqlite3_temp_directory), folder);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_TRUE(folder.endsWith(QStringLiteral("/Lorvo")));
}

namespace {

// Sets an environment variable (nullptr: unsets it) for the life of the object.
class ScopedEnvironment {
public:
  // Records whether the variable was set and what it held, so the destructor can tell "unset"
  // apart from "set to empty" and restore exactly that state.
  ScopedEnvironment(const char *name, const char *value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
    if (value != nullptr) {
      qputenv(name, value);
    } else {
      qunsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (had_) {
      qputenv(name_, before_);
    } else {
      qunsetenv(name_);
    }
  }

private:
  const char *name_;
  bool had_;
  QByteArray before_;
};

} // namespace

// Without a runtime folder the shared temp folder is used; a "Lorvo" there that is not ours
// must not keep the database from opening.
TEST_F(PrivateFolderTest, AnUnsafeSharedFolderGivesWayToAPrivateFolderOfOurOwn) {
  ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnvironment temp("TMPDIR", QFile::encodeName(root.path()).constData());
  const QString shared = path("Lorvo");
  ASSERT_EQ(sqliteTempFolderPath(), shared);

  // Each case puts one kind of thing at the shared path that prepareSqliteTempFolder must not use.
  struct Case {
    const char *what;
    std::function<void()> plant;
  };
  const QString elsewhere = path("elsewhere");
  std::vector<Case> cases = {
      {"a link", [&] { ASSERT_TRUE(QFile::link(elsewhere, shared)); }},
      {"a file",
       [&] {
         QFile file(shared);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
  };
  // Only root can hand a folder to another user.
  if (::geteuid() == 0) {
    cases.push_back({"a folder of another user", [&] {
                       ASSERT_TRUE(QDir().mkdir(shared));
                       ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
                       ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
                     }});
  }
  for (const auto &c : cases) {
    // Clears what the previous case planted: remove handles the file and the link, and rmdir
    // handles a folder.
    QFile::remove(shared);
    QDir().rmdir(shared);
    c.plant();
    const QString used = prepareSqliteTempFolder();
    EXPECT_NE(used, shared) << c.what;
    EXPECT_TRUE(used.startsWith(shared + u'-')) << c.what << ": " << used.toStdString();
    struct stat status {};
    // lstat rather than stat, so a link at the chosen path would show up as a link instead of as
    // its target.
    ASSERT_EQ(::lstat(QFile::encodeName(used).constData(), &status), 0) << c.what;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << c.what;
    EXPECT_EQ(status.st_uid, ::geteuid()) << c.what;
    EXPECT_EQ(status.st_mode & 07777, 0700u) << c.what;
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << c.what << ": nothing made through the link";
    // Removing the fallback makes each case create its own folder.
    QDir().rmdir(used);
  }

  // Our own folder there is used as it is.
  QFile::remove(shared);
  QDir().rmdir(shared);
  EXPECT_EQ(prepareSqliteTempFolder(), shared);
  EXPECT_EQ(modeOf(shared), 0700u);
}
