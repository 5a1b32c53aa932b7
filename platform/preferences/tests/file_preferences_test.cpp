#include "platform/preferences/file_preferences.h"

#include "testing/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::FilePreferences;
using testing_support::runTask;

namespace {

class FilePreferencesTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.filePath("config/Lorvo/preferences.json"); }
  nlohmann::json fileContents() const {
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  }
  QTemporaryDir dir_;
};

TEST(FilePreferencesPathTest, DefaultFileIsPerUserBelowXdgConfigHome) {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config.isEmpty()) << "the test main sets a private XDG_CONFIG_HOME";
  EXPECT_EQ(FilePreferences::defaultFilePath(), config + "/Lorvo/preferences.json");
}

TEST_F(FilePreferencesTest, ValuesPersistAcrossInstancesAsOneJsonObject) {
  {
    FilePreferences preferences(path());
    EXPECT_EQ(runTask(preferences.getString("missing")), std::nullopt);
    runTask(
        preferences.setString("lorvo_app_settings_v1.app_settings", R"({"theme_mode":"dark"})"));
    runTask(preferences.setString("other", "ä ü \"quoted\""));
    runTask(preferences.remove("other"));
    runTask(preferences.remove("never_there"));
  }
  EXPECT_EQ(fileContents(),
            nlohmann::json({{"lorvo_app_settings_v1.app_settings", R"({"theme_mode":"dark"})"}}));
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
  auto write = [&](int i) -> QCoro::Task<> {
    co_await preferences.setString("key", std::to_string(i));
    completed.push_back(i);
  };
  auto read = [&]() -> QCoro::Task<> { reads.push_back(co_await preferences.getString("key")); };
  std::vector<QCoro::Task<>> tasks;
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
  ASSERT_TRUE(testing_support::waitUntil([&] { return completed.size() == 22; }));
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) {
    expected.push_back(i);
  }
  expected.push_back(-1);
  expected.push_back(99);
  EXPECT_EQ(completed, expected);
  EXPECT_EQ(reads, (std::vector<std::optional<std::string>>{"9"}));
  EXPECT_EQ(fileContents(), nlohmann::json({{"key", "99"}}));
}

TEST_F(FilePreferencesTest, FileIsReplacedAtomicallyAndPrivateToTheUser) {
  FilePreferences preferences(path());
  for (int i = 0; i < 5; ++i) {
    runTask(preferences.setString("k" + std::to_string(i), std::string(1000, 'x')));
  }
  const QFileInfo folder(QFileInfo(path()).absolutePath());
  EXPECT_EQ(QDir(folder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"preferences.json"})
      << "no temporary file may be left behind";
  EXPECT_EQ(QFile::permissions(path()) & 0x0077, 0) << "group and others have no access";
  EXPECT_TRUE(QFile::permissions(path()) & QFileDevice::ReadOwner);
  EXPECT_EQ(QFile::permissions(folder.absoluteFilePath()) & 0x0077, 0);
  EXPECT_EQ(fileContents().size(), 5u);
}

TEST_F(FilePreferencesTest, FailedWriteLeavesFileAndValuesAsTheyWere) {
  FilePreferences preferences(path());
  runTask(preferences.setString("key", "before"));
  // A directory where the file must go: the replacing rename fails.
  ASSERT_TRUE(QFile::remove(path()));
  ASSERT_TRUE(QDir().mkpath(path()));
  EXPECT_THROW(runTask(preferences.setString("key", "after")), std::runtime_error);
  EXPECT_THROW(runTask(preferences.setString("new", "value")), std::runtime_error);
  EXPECT_EQ(runTask(preferences.getString("key")), "before");
  EXPECT_EQ(runTask(preferences.getString("new")), std::nullopt);
}

TEST_F(FilePreferencesTest, UnreadableFileIsSetAsideAndStoreStartsEmpty) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  for (const QByteArray &broken : {QByteArray("{not json"), QByteArray("[1, 2]")}) {
    {
      QFile file(path());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(broken);
    }
    FilePreferences preferences(path());
    EXPECT_EQ(runTask(preferences.getString("key")), std::nullopt);
    runTask(preferences.setString("key", "fresh"));
    EXPECT_EQ(fileContents(), nlohmann::json({{"key", "fresh"}}));
    QFile aside(path() + ".broken");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), broken);
  }
}

TEST_F(FilePreferencesTest, NonTextValuesInTheFileAreNotReturned) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"number": 3, "text": "t", "object": {"a": 1}})");
  }
  FilePreferences preferences(path());
  EXPECT_EQ(runTask(preferences.getString("number")), std::nullopt);
  EXPECT_EQ(runTask(preferences.getString("object")), std::nullopt);
  EXPECT_EQ(runTask(preferences.getString("text")), "t");
}

TEST_F(FilePreferencesTest, DroppingTheStoreWhileAWriteIsPendingFinishesTheWrite) {
  bool done = false;
  auto write = [&](FilePreferences &p) -> QCoro::Task<> {
    co_await p.setString("key", "kept");
    done = true;
  };
  {
    auto preferences = std::make_unique<FilePreferences>(path());
    auto task = write(*preferences);
    preferences.reset();
  }
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_EQ(fileContents(), nlohmann::json({{"key", "kept"}}));
}

} // namespace
