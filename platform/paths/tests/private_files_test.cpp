/*
 * Tests the private file helpers in a fresh temporary folder per test. They cover folders and
 * files made with owner-only rights, existing ones narrowed while their contents stay, and
 * unusable paths refused with their name in the error. They also cover whole trees narrowed
 * without following links, entries of another user left and reported, and the four application
 * folders found and narrowed.
 */
#include "platform/paths/private_files.h"
#include "testing/file_mode.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) {
  return QFile::encodeName(path);
}

using testing_support::modeOf;

// mkpath makes missing levels with default rights, and only the deepest level is then set to
// `mode`; a test that wants a middle level shaped must set it itself.
void makeFolder(const QString &path, mode_t mode) {
  ASSERT_TRUE(QDir().mkpath(path));
  ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
}

// Writes `contents` before the chmod, so a file meant to be read-only can still be filled.
void makeFile(const QString &path, mode_t mode, const QByteArray &contents = "x") {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(contents);
  file.close();
  ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
}

// Each test gets its own QTemporaryDir, removed with its contents when the fixture goes.
class PrivateFilesTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(root.isValid()); }
  QString path(const QString &below) const { return root.path() + u'/' + below; }
  QTemporaryDir root;
};

TEST_F(PrivateFilesTest, AFolderIsMadeForTheUserAloneWithEveryMissingLevel) {
  platform::makePrivateFolder(path("data/share/Lorvo/recordings"));
  for (const char *level :
       {"data", "data/share", "data/share/Lorvo", "data/share/Lorvo/recordings"}) {
    EXPECT_EQ(modeOf(path(level)), 0700u) << level;
  }

  // Folders of an earlier version lose the rights of others, and only those.
  struct Case {
    const char *name;
    mode_t before;
    mode_t after;
  };
  // Only group and other rights and the special bits go: 02775 loses set-group-id too, and 0555
  // keeps the owner's write right missing, so it becomes 0500.
  const Case cases[] = {
      {"shared", 0755, 0700},          {"open to all", 0777, 0700},
      {"set-group-id", 02775, 0700},   {"read-only for the user", 0555, 0500},
      {"already private", 0700, 0700},
  };
  for (const auto &c : cases) {
    const QString folder = path(QString("old/") + c.name);
    makeFolder(folder, c.before);
    platform::makePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), c.after) << c.name;
  }

  // A link is where the user chose to keep the folder: its target is narrowed.
  makeFolder(path("elsewhere"), 0755);
  ASSERT_EQ(::symlink(native(path("elsewhere")).constData(), native(path("linked")).constData()),
            0);
  // makePrivateFolder stats through the link, so the folder it points to is narrowed.
  platform::makePrivateFolder(path("linked"));
  EXPECT_EQ(modeOf(path("elsewhere")), 0700u);
}

TEST_F(PrivateFilesTest, AFolderThatCannotBeMadeIsRefusedByName) {
  makeFile(path("a-file"), 0600);
  struct Case {
    const char *what;
    QString folder;
    std::string named;
  };
  // The relative and empty paths are refused before the disk is touched. The file cases name the
  // whole encoded path: one is refused as not a folder, the other when its mkdir meets the file
  // above.
  const Case cases[] = {
      {"a relative path", "relative/Lorvo", "relative/Lorvo"},
      {"an empty path", "", "\"\""},
      {"a file in its place", path("a-file"), native(path("a-file")).toStdString()},
      {"a file above it", path("a-file/Lorvo"), native(path("a-file/Lorvo")).toStdString()},
  };
  for (const auto &c : cases) {
    // std::system_error derives from std::runtime_error, so one catch serves both kinds of
    // refusal.
    try {
      platform::makePrivateFolder(c.folder);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const std::runtime_error &error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos)
          << c.what << ": " << error.what();
    }
  }
}

TEST_F(PrivateFilesTest, AFileIsMadeOrNarrowedForTheUserAndKeepsItsContents) {
  const QString made = path("app_db_v1.sqlite");
  platform::makePrivateFile(made);
  EXPECT_EQ(modeOf(made), 0600u);
  EXPECT_EQ(QFileInfo(made).size(), 0);

  struct Case {
    const char *name;
    mode_t before;
    mode_t after;
  };
  const Case cases[] = {
      {"readable by all", 0644, 0600},
      {"writable by all", 0666, 0600},
      {"executable", 0755, 0600},
      {"read-only for the user", 0444, 0400},
  };
  for (const auto &c : cases) {
    const QString file = path(c.name);
    makeFile(file, c.before, "earlier contents");
    platform::makePrivateFile(file);
    EXPECT_EQ(modeOf(file), c.after) << c.name;
    QFile read(file);
    // A file left without the owner's read right is not opened; only its mode is checked.
    if (c.after & 0400) {
      ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << c.name;
      EXPECT_EQ(read.readAll(), "earlier contents") << c.name;
    }
  }

  // A folder answers EEXIST to the create and is then refused as not a regular file; a missing
  // parent fails at open with a std::system_error.
  EXPECT_THROW(platform::makePrivateFile(root.path()), std::runtime_error) << "a folder";
  EXPECT_THROW(platform::makePrivateFile(path("missing/file")), std::runtime_error)
      << "a missing folder";
}

TEST_F(PrivateFilesTest, ATreeOfAnEarlierVersionIsNarrowedWithoutFollowingLinks) {
  const QString tree = path("Lorvo");
  makeFolder(tree, 0755);
  makeFolder(tree + "/recording_file_store/recordings", 0775);
  // mkpath made this middle level with default rights; it is set to 0755 so that the narrowing of
  // a middle level is tested too.
  ASSERT_EQ(::chmod(native(tree + "/recording_file_store").constData(), 0755), 0);
  // Name, mode before and mode expected after: 0400 stays 0400 because it is already within 0600,
  // and 0755 loses execution too.
  const std::map<QString, std::pair<mode_t, mode_t>> files = {
      {"app_db_v1.sqlite", {0644, 0600}},
      {"app_db_v1.sqlite-journal", {0644, 0600}},
      {"app_db_v1.sqlite-wal", {0666, 0600}},
      {"recording_file_store/recordings/a.m4a", {0644, 0600}},
      {"recording_file_store/recordings/b.m4a", {0400, 0400}},
      {"recording_file_store/script", {0755, 0600}},
  };
  for (const auto &[name, modes] : files) {
    makeFile(tree + "/" + name, modes.first);
  }
  // Links lead out of the tree; what they lead to is not Lorvo's and stays as it is.
  makeFile(path("outside-file"), 0644);
  makeFolder(path("outside-folder"), 0755);
  makeFile(path("outside-folder/inside"), 0644);
  ASSERT_EQ(
      ::symlink(native(path("outside-file")).constData(), native(tree + "/file-link").constData()),
      0);
  ASSERT_EQ(::symlink(native(path("outside-folder")).constData(),
                      native(tree + "/folder-link").constData()),
            0);
  // A pipe is neither a folder nor a regular file, so the walk must leave its mode alone.
  ASSERT_EQ(::mkfifo(native(tree + "/pipe").constData(), 0644), 0);

  const std::vector<std::string> problems = platform::narrowPrivateTree(tree);
  // The message is only streamed when the check fails, so front() is only called on a non-empty
  // list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  for (const char *folder : {"", "/recording_file_store", "/recording_file_store/recordings"}) {
    EXPECT_EQ(modeOf(tree + folder), 0700u) << folder;
  }
  for (const auto &[name, modes] : files) {
    EXPECT_EQ(modeOf(tree + "/" + name), modes.second) << name.toStdString();
  }
  EXPECT_EQ(modeOf(path("outside-file")), 0644u);
  EXPECT_EQ(modeOf(path("outside-folder")), 0755u);
  EXPECT_EQ(modeOf(path("outside-folder/inside")), 0644u);
  EXPECT_EQ(modeOf(tree + "/pipe"), 0644u) << "a pipe is not a file of Lorvo's";

  // A tree that was never made gives no problem at all.
  EXPECT_TRUE(platform::narrowPrivateTree(path("never-made")).empty());
}

TEST_F(PrivateFilesTest, AnotherUsersEntryIsLeftAndReported) {
  // chown to another user needs the superuser. As root, geteuid is 0, so the tree and `mine`
  // belong to the walker and `theirs` does not.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser can give a file to another user";
  }
  const QString tree = path("Lorvo");
  makeFolder(tree, 0755);
  makeFile(tree + "/theirs", 0644);
  makeFile(tree + "/mine", 0644);
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(native(tree + "/theirs").constData(), kNobody, kNobody), 0);

  const std::vector<std::string> problems = platform::narrowPrivateTree(tree);
  // Exactly one sentence, because the folder and `mine` are narrowed without complaint.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("theirs"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("another user"), std::string::npos) << problems[0];
  EXPECT_EQ(modeOf(tree + "/theirs"), 0644u);
  EXPECT_EQ(modeOf(tree + "/mine"), 0600u);
}

TEST_F(PrivateFilesTest, TheApplicationFoldersAreLorvoBelowEachXdgFolder) {
  // The variables' values are kept to be set back at the end; one that was unset comes back set to
  // empty, which xdgApplicationFolder treats the same way.
  std::map<std::string, std::string> before;
  for (const char *name :
       {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    before[name] = qEnvironmentVariable(name).toStdString();
    // Each variable points to a folder of its own name below the temporary root, e.g. the root
    // followed by /XDG_DATA_HOME.
    setenv(name, native(path(name)).constData(), 1);
  }
  EXPECT_EQ(platform::applicationFolders(),
            (std::vector<QString>{path("XDG_DATA_HOME/Lorvo"), path("XDG_CONFIG_HOME/Lorvo"),
                                  path("XDG_STATE_HOME/Lorvo"), path("XDG_CACHE_HOME/Lorvo")}));

  for (const QString &folder : platform::applicationFolders()) {
    makeFolder(folder, 0755);
    makeFile(folder + "/file", 0644);
  }
  EXPECT_TRUE(platform::narrowApplicationFolders().empty());
  for (const QString &folder : platform::applicationFolders()) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(folder + "/file"), 0600u) << folder.toStdString();
  }
  for (const auto &[name, value] : before) {
    setenv(name.c_str(), value.c_str(), 1);
  }
}

} // namespace
