/*
 * Tests IOFileStore, which resolves slash-separated relative paths under an absolute base folder
 * and does its file work in tasks that runTask awaits to completion. Malformed base folders or
 * relative paths, including any that could step outside the base, fail with std::invalid_argument;
 * filesystem failures surface as StoreError. The fixture puts the base at a store subfolder of a
 * fresh temporary directory, and tests write and probe files there directly, so each result is
 * checked on the real disk rather than through the store.
 */
#include "zorpa_utils/errors.h"
#include "zorpa_utils/io_file_store.h"

#include "testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sys/stat.h>

using namespace zorpa_utils;
using testing_support::runTask;

namespace {

class IOFileStoreTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string base() const { return dir_.filePath("store").toStdString(); }
  // Parent folders are made first because QFile cannot open a file in a folder that does not
  // exist; an ASSERT failure here returns only from this helper.
  void writeFile(const QString &relative, const QByteArray &bytes) {
    const QString path = dir_.filePath("store/" + relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  bool exists(const QString &relative) const {
    return QFileInfo::exists(dir_.filePath("store/" + relative));
  }
  QTemporaryDir dir_;
};

TEST(IOFileStoreBaseTest, RefusesAnEmptyOrRelativeBaseFolder) {
  for (const std::string base : {"", "relative/folder", "./x", "../up"}) {
    EXPECT_THROW(IOFileStore{base}, std::invalid_argument) << base;
    // getCommonFileStore applies the same check to the base folder, and for an accepted absolute
    // base it returns it unchanged from basePath().
    EXPECT_THROW(getCommonFileStore({base}), std::invalid_argument) << base;
  }
  EXPECT_EQ(getCommonFileStore({"/a/b"})->basePath(), "/a/b");
}

TEST(IOFileStoreBaseTest, JoinsBaseAndRelativePathWithOneSlash) {
  IOFileStore store("/a/b");
  EXPECT_EQ(store.absolutePath("recordings/x.m4a"), "/a/b/recordings/x.m4a");
  EXPECT_EQ(store.absolutePath("x"), "/a/b/x");
}

TEST(IOFileStoreBaseTest, RefusesPathsThatCouldLeaveTheBaseFolder) {
  IOFileStore store("/a/b");
  // Refused forms: empty, absolute, any . or .. segment, empty segments from a double or trailing
  // slash, and an embedded NUL; the NUL case builds the string with length 3 so the byte is kept.
  const std::string refused[] = {"",     "/etc/passwd", "..",  "../x", "a/../../x",
                                 "a//b", "a/",          "./a", "a/.",  std::string("a\0b", 3)};
  for (const auto &path : refused) {
    EXPECT_THROW(store.absolutePath(path), std::invalid_argument) << path;
    // readFileBinary rejects the same paths, with the error thrown out of the awaited task.
    EXPECT_THROW(runTask(store.readFileBinary(path)), std::invalid_argument) << path;
  }
  // Dots inside a name are allowed; only whole . and .. segments are refused.
  EXPECT_NO_THROW(store.absolutePath("..hidden/file..name"));
}

TEST_F(IOFileStoreTest, CreateFolderRecursivelyMakesParentsAndAcceptsAnExistingFolder) {
  IOFileStore store(base());
  runTask(store.createFolderRecursively("recordings/2024/may"));
  EXPECT_TRUE(QFileInfo(dir_.filePath("store/recordings/2024/may")).isDir());
  EXPECT_NO_THROW(runTask(store.createFolderRecursively("recordings/2024/may")));
  EXPECT_NO_THROW(runTask(store.createFolderRecursively("recordings")));
}

TEST_F(IOFileStoreTest, TheFoldersItMakesOrFindsAreForTheUserAlone) {
  const auto modeOf = [this](const QString &relative) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(dir_.filePath(relative)).constData(), &status), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits as well, so comparing with 0700
    // also requires those bits to be clear.
    return status.st_mode & 07777;
  };
  IOFileStore store(base());
  runTask(store.createFolderRecursively("recordings/2024"));
  for (const char *folder : {"store", "store/recordings", "store/recordings/2024"}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  }
  // A folder an earlier version made for everyone to read.
  ASSERT_TRUE(QDir().mkpath(dir_.filePath("store/old")));
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath("store/old")).constData(), 0755), 0);
  // A folder that already exists with mode 0755 is tightened to 0700 rather than left as it was.
  runTask(store.createFolderRecursively("old"));
  EXPECT_EQ(modeOf("store/old"), 0700u);

  writeFile("taken", "a file where the folder should be");
  // A regular file where the folder should be is a StoreError, not accepted as an existing folder.
  EXPECT_THROW(runTask(store.createFolderRecursively("taken")), StoreError);
}

TEST_F(IOFileStoreTest, ReadFileBinaryReturnsTheWholeFile) {
  IOFileStore store(base());
  // The explicit length 9 keeps the leading NUL byte, and the 100000-byte tail checks that the
  // whole file comes back, not a prefix.
  QByteArray bytes("\x00\x01binary\xff", 9);
  bytes.append(QByteArray(100000, 'a'));
  writeFile("recordings/x.m4a", bytes);
  EXPECT_EQ(runTask(store.readFileBinary("recordings/x.m4a")), bytes);
}

TEST_F(IOFileStoreTest, MissingTargetsFail) {
  IOFileStore store(base());
  runTask(store.createFolderRecursively("folder"));
  writeFile("file.bin", "x");
  struct Case {
    const char *name;
    std::function<QCoro::Task<>()> call;
  };
  const Case cases[] = {
      {"read missing file",
       [&]() -> QCoro::Task<> { co_await store.readFileBinary("missing.m4a"); }},
      {"read a folder", [&]() -> QCoro::Task<> { co_await store.readFileBinary("folder"); }},
      {"delete missing file", [&]() -> QCoro::Task<> { co_await store.deleteFile("missing.m4a"); }},
      {"delete a folder as file", [&]() -> QCoro::Task<> { co_await store.deleteFile("folder"); }},
      {"delete missing folder", [&]() -> QCoro::Task<> { co_await store.deleteFolder("missing"); }},
      {"delete a file as folder",
       [&]() -> QCoro::Task<> { co_await store.deleteFolder("file.bin"); }},
  };
  for (const auto &c : cases) {
    EXPECT_THROW(runTask(c.call()), StoreError) << c.name;
  }
  // The failed calls, including deleting the wrong kind of entry, left the existing folder and
  // file in place.
  EXPECT_TRUE(exists("folder"));
  EXPECT_TRUE(exists("file.bin"));
}

TEST_F(IOFileStoreTest, DeleteFolderRemovesEverythingInside) {
  IOFileStore store(base());
  writeFile("recordings/a.m4a", "a");
  writeFile("recordings/nested/b.m4a", "b");
  writeFile("keep.txt", "k");
  runTask(store.deleteFolder("recordings"));
  EXPECT_FALSE(exists("recordings"));
  EXPECT_TRUE(exists("keep.txt"));
}

TEST_F(IOFileStoreTest, DeleteFileRemovesOnlyThatFile) {
  IOFileStore store(base());
  writeFile("recordings/a.m4a", "a");
  writeFile("recordings/b.m4a", "b");
  runTask(store.deleteFile("recordings/a.m4a"));
  EXPECT_FALSE(exists("recordings/a.m4a"));
  EXPECT_TRUE(exists("recordings/b.m4a"));
  // Deleting the same file a second time fails, because it is gone.
  EXPECT_THROW(runTask(store.deleteFile("recordings/a.m4a")), StoreError);
}

} // namespace
