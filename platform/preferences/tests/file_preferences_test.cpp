/*
 * Tests the file-backed store against a real folder. Each case builds a FilePreferences on a path
 * in a private temporary folder and drives its coroutines to completion with runTask or waitUntil.
 * It then checks both the returned values and the JSON file read back directly, without the store.
 * Failures come from real system conditions: a folder, FIFO or link in the file's place, a lowered
 * file-size limit, or a read-only folder. Limits, signal handlers and folder permissions that a
 * test changes are restored before its checks.
 */
#include "platform/preferences/file_preferences.h"

#include "testing/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using platform::FilePreferences;
using testing_support::runTask;

namespace {

// The file lies two folders below a fresh QTemporaryDir, and those folders do not exist at first,
// so the first save has to create them. The temporary folder and its contents go away with the
// fixture.
class FilePreferencesTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.filePath("config/Lorvo/preferences.json"); }
  // Reads the file straight from disk; nlohmann's parse throws on malformed content, which fails
  // the test.
  nlohmann::json fileContents() const {
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  }
  QTemporaryDir dir_;
};

// The default path is XDG_CONFIG_HOME plus an application folder and preferences.json, so this
// needs the private XDG_CONFIG_HOME that the test main sets.
TEST(FilePreferencesPathTest, DefaultFileIsPerUserBelowXdgConfigHome) {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config.isEmpty()) << "the test main sets a private XDG_CONFIG_HOME";
  EXPECT_EQ(FilePreferences::defaultFilePath(), config + "/Lorvo/preferences.json");
}

TEST_F(FilePreferencesTest, ValuesPersistAcrossInstancesAsOneJsonObject) {
  {
    FilePreferences preferences(path());
    // A read with no file yet loads an empty object and saves nothing.
    EXPECT_EQ(runTask(preferences.getString("missing")), std::nullopt);
    runTask(
        preferences.setString("lorvo_app_settings_v1.app_settings", R"({"theme_mode":"dark"})"));
    // Non-ASCII text and embedded quotes must survive the JSON encoding.
    runTask(preferences.setString("other", "ä ü \"quoted\""));
    runTask(preferences.remove("other"));
    // An absent key returns early, without a save.
    runTask(preferences.remove("never_there"));
  }
  // Only the surviving entry is left, as a single top-level JSON object.
  EXPECT_EQ(fileContents(),
            nlohmann::json({{"lorvo_app_settings_v1.app_settings", R"({"theme_mode":"dark"})"}}));
  // A second instance on the same path reloads from disk, which shows the value was persisted and
  // the removed key stayed gone.
  FilePreferences reopened(path());
  EXPECT_EQ(runTask(reopened.getString("lorvo_app_settings_v1.app_settings")),
            R"({"theme_mode":"dark"})");
  EXPECT_EQ(runTask(reopened.getString("other")), std::nullopt);
}

// Calls that nobody awaits in between still apply in call order and complete in call order.
TEST_F(FilePreferencesTest, WritesApplyAndCompleteInCallOrder) {
  FilePreferences preferences(path());
  std::vector<int> completed;
  std::vector<std::optional<std::string>> reads;
  // Each helper records only after its operation completes, so `completed` shows completion order
  // rather than start order.
  auto write = [&](int i) -> QCoro::Task<> {
    co_await preferences.setString("key", std::to_string(i));
    completed.push_back(i);
  };
  auto read = [&]() -> QCoro::Task<> {
    auto value = co_await preferences.getString("key");
    reads.push_back(std::move(value));
  };
  std::vector<QCoro::Task<>> tasks;
  // Twenty writes start without any await in between. The read started after write 9 must return
  // "9", because the worker runs one job at a time in start order.
  for (int i = 0; i < 20; ++i) {
    tasks.push_back(write(i));
    if (i == 9) {
      tasks.push_back(read());
    }
  }
  auto removeKey = [&]() -> QCoro::Task<> {
    co_await preferences.remove("key");
    completed.push_back(-1);
  };
  tasks.push_back(removeKey());
  tasks.push_back(write(99));
  // 22 completions: twenty writes, the remove and write 99. The read is not counted.
  ASSERT_TRUE(testing_support::waitUntil([&] { return completed.size() == 22; }));
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) {
    expected.push_back(i);
  }
  expected.push_back(-1);
  expected.push_back(99);
  EXPECT_EQ(completed, expected);
  EXPECT_EQ(reads, (std::vector<std::optional<std::string>>{"9"}));
  // The remove comes before write 99, so the file ends with that value alone.
  EXPECT_EQ(fileContents(), nlohmann::json({{"key", "99"}}));
}

TEST_F(FilePreferencesTest, FileIsReplacedAtomicallyAndPrivateToTheUser) {
  FilePreferences preferences(path());
  // Five saves, each through its own temporary file.
  for (int i = 0; i < 5; ++i) {
    runTask(preferences.setString("k" + std::to_string(i), std::string(1000, 'x')));
  }
  const QFileInfo folder(QFileInfo(path()).absolutePath());
  // Hidden files are listed too, so any leftover temporary, whether named with a random suffix or
  // hidden, would appear.
  EXPECT_EQ(QDir(folder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"preferences.json"})
      << "no temporary file may be left behind";
  // 0x0077 covers the group and other bits of QFile::Permissions. The file comes from mkostemp,
  // which creates it for the owner only, and the rename keeps that mode.
  EXPECT_EQ(QFile::permissions(path()) & 0x0077, 0) << "group and others have no access";
  EXPECT_TRUE(QFile::permissions(path()) & QFileDevice::ReadOwner);
  // The folder was created by mkdir with mode 0700.
  EXPECT_EQ(QFile::permissions(folder.absoluteFilePath()) & 0x0077, 0);
  EXPECT_EQ(fileContents().size(), 5u);
}

TEST_F(FilePreferencesTest, FailedWriteLeavesFileAndValuesAsTheyWere) {
  FilePreferences preferences(path());
  runTask(preferences.setString("key", "before"));
  // A directory where the file must go: the replacing rename fails.
  ASSERT_TRUE(QFile::remove(path()));
  ASSERT_TRUE(QDir().mkpath(path()));
  // Both calls write a temporary file and then fail at the rename. One changes an existing key and
  // the other adds a new one, so both undo paths of changeAndSave run.
  EXPECT_THROW(runTask(preferences.setString("key", "after")), std::runtime_error);
  EXPECT_THROW(runTask(preferences.setString("new", "value")), std::runtime_error);
  // The old value came back and the new key was erased, so reads show the state from before either
  // failed call.
  EXPECT_EQ(runTask(preferences.getString("key")), "before");
  EXPECT_EQ(runTask(preferences.getString("new")), std::nullopt);
}

// Every unreadable file is kept for inspection under a name of its own; none replaces another.
TEST_F(FilePreferencesTest, UnreadableFilesAreSetAsideUnderNumberedNamesAndStoreStartsEmpty) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  const struct {
    QByteArray broken;
    const char *aside;
  } cases[] = {{"{not json", ".broken"}, {"[1, 2]", ".broken.2"}, {"\"text\"", ".broken.3"}};
  for (const auto &c : cases) {
    {
      QFile file(path());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.broken);
    }
    // A new instance per case, since each instance loads the file only once.
    FilePreferences preferences(path());
    // The first read moves the file aside and starts from an empty object.
    EXPECT_EQ(runTask(preferences.getString("key")), std::nullopt);
    runTask(preferences.setString("key", "fresh"));
    EXPECT_EQ(fileContents(), nlohmann::json({{"key", "fresh"}}));
    QFile aside(path() + c.aside);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.aside;
    EXPECT_EQ(aside.readAll(), c.broken);
  }
  // The later set-asides took new names instead of overwriting the first copy.
  QFile first(path() + ".broken");
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), cases[0].broken) << "the first copy is kept";
}

TEST_F(FilePreferencesTest, NonTextValuesInTheFileAreNotReturned) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"number": 3, "text": "t", "object": {"a": 1}})");
  }
  FilePreferences preferences(path());
  // Entries that exist but are not JSON strings read as absent.
  EXPECT_EQ(runTask(preferences.getString("number")), std::nullopt);
  EXPECT_EQ(runTask(preferences.getString("object")), std::nullopt);
  EXPECT_EQ(runTask(preferences.getString("text")), "t");
}

// Entries that another version of the program (or the user) put there survive our saves.
TEST_F(FilePreferencesTest, NonTextValuesAreWrittenBackUnchangedOnSave) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  const auto original = nlohmann::json::parse(
      R"({"number": 3, "text": "t", "object": {"a": [1, null]}, "flag": true, "none": null})");
  {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(original.dump()));
  }
  FilePreferences preferences(path());
  // Every save writes the whole in-memory object, so the number, object, boolean and null entries
  // must come back exactly as read.
  runTask(preferences.setString("added", "v"));
  runTask(preferences.remove("text"));
  auto expected = original;
  expected["added"] = "v";
  expected.erase("text");
  EXPECT_EQ(fileContents(), expected);
  // The number is still held in memory but is not handed out.
  EXPECT_EQ(runTask(preferences.getString("number")), std::nullopt);

  // Replacing a non-text entry with text is a normal change.
  runTask(preferences.setString("number", "4"));
  // Reopening rereads the file: the number is now text and the nested object is unchanged.
  FilePreferences reopened(path());
  EXPECT_EQ(runTask(reopened.getString("number")), "4");
  EXPECT_EQ(fileContents()["object"], original["object"]);
}

// Something other than a regular file in place of the preferences is never opened: a FIFO would
// block the store for ever, a link would read or replace a file elsewhere.
TEST_F(FilePreferencesTest, OnlyARegularFileIsOpenedAndLinksAreNotFollowed) {
  const QString folder = QFileInfo(path()).absolutePath();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString elsewhere = dir_.filePath("elsewhere.json");
  const QByteArray elsewhereText = R"({"key": "theirs"})";
  {
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(elsewhereText);
  }
  struct Case {
    const char *what;
    std::function<void()> plant;
    const char *reason;
  };
  // A FIFO opened with O_NONBLOCK returns at once, and fstat shows it is not regular. A folder
  // opens but fails the same check. A link makes open fail with ELOOP because of O_NOFOLLOW.
  const Case cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); },
       "is not a regular file"},
      {"folder", [&] { ASSERT_TRUE(QDir().mkdir(path())); }, "is not a regular file"},
      {"link to a file", [&] { ASSERT_TRUE(QFile::link(elsewhere, path())); },
       "is a symbolic link"},
  };
  for (const auto &c : cases) {
    c.plant();
    FilePreferences preferences(path());
    // A failed load leaves `loaded` false, so the second attempt checks the file again and fails
    // the same way instead of returning an empty store.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        runTask(preferences.getString("key"));
        ADD_FAILURE() << c.what << " was read";
      } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
            << c.what << ": " << error.what();
      }
    }
    // setString loads first, so it fails before a save could write through the link or replace the
    // planted entry.
    EXPECT_THROW(runTask(preferences.setString("key", "mine")), std::runtime_error) << c.what;
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), elsewhereText) << c.what;
    // remove clears the FIFO or the link and rmdir clears the folder; each call fails harmlessly
    // on the other kinds.
    QFile::remove(path());
    QDir().rmdir(path());
  }
}

// A full disk, a quota or a size limit: the caller learns the system's reason, and the file on
// disk keeps its last good state.
TEST_F(FilePreferencesTest, AWriteErrorIsReportedWithItsReason) {
  FilePreferences preferences(path());
  runTask(preferences.setString("key", "before"));
  const QByteArray before = [&] {
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }();

  // Writing past RLIMIT_FSIZE fails with EFBIG (the signal it also raises is ignored here).
  struct rlimit original {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops, to 64 bytes, so the 4096-byte value makes write fail with EFBIG.
  // Ignoring SIGXFSZ keeps the process from being killed. The original soft limit can be restored
  // without privileges.
  struct rlimit small = original;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    runTask(preferences.setString("key", std::string(4096, 'x')));
  } catch (const std::runtime_error &error) {
    message = error.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &original);
  std::signal(SIGXFSZ, previousHandler);

  // writeAll's fail builds the message from the path and strerror(EFBIG).
  EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
  EXPECT_NE(message.find(path().toStdString()), std::string::npos) << message;
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the temporary file received the failed write; it was unlinked, and the rename never
  // happened.
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"preferences.json"})
      << "the temporary file is removed";
  // The value in memory was rolled back as well.
  EXPECT_EQ(runTask(preferences.getString("key")), "before");
}

// The user made the folder read-only: saving reports it and leaves the folder as it is.
TEST_F(FilePreferencesTest, AReadOnlyFolderIsReportedAndNotMadeWritable) {
  FilePreferences preferences(path());
  runTask(preferences.setString("key", "before"));
  const QByteArray folder = QFile::encodeName(QFileInfo(path()).absolutePath());
  // 0500 leaves the owner read and search rights but no write right, so prepareFolder finds
  // S_IWUSR clear and throws before creating a temporary file.
  ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
  std::string message;
  try {
    runTask(preferences.setString("key", "after"));
  } catch (const std::runtime_error &error) {
    message = error.what();
  }
  struct stat status {};
  // The mode is read before 0700 is restored, because the temporary folder's cleanup needs write
  // access to it.
  ASSERT_EQ(::stat(folder.constData(), &status), 0);
  ::chmod(folder.constData(), 0700);
  // 07777 keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(status.st_mode & 07777, 0500u) << "the folder keeps the user's choice";
  EXPECT_NE(message.find("read-only"), std::string::npos) << message;
  EXPECT_EQ(fileContents(), nlohmann::json({{"key", "before"}}));
  EXPECT_EQ(runTask(preferences.getString("key")), "before");
}

TEST_F(FilePreferencesTest, DroppingTheStoreWhileAWriteIsPendingFinishesTheWrite) {
  bool done = false;
  auto write = [&](FilePreferences &p) -> QCoro::Task<> {
    co_await p.setString("key", "kept");
    done = true;
  };
  {
    // The job has already started when setString is called. Destroying the store destroys the
    // worker first, and the worker waits for started jobs, so the write reaches the file.
    auto preferences = std::make_unique<FilePreferences>(path());
    auto task = write(*preferences);
    preferences.reset();
  }
  // The coroutine is still expected to resume and set `done` after both the store and its task
  // object are gone.
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_EQ(fileContents(), nlohmann::json({{"key", "kept"}}));
}

} // namespace
