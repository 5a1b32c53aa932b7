/*
 * Checks RecordingFileStore against a real temporary folder. Paths come out as
 * base/recordings/<id>.<extension>, ids that fail the UUID check throw std::invalid_argument
 * before any path is used, and create, read, delete and clear-all work on that folder. Each test
 * gets its own QTemporaryDir, and the store is rooted at a subfolder of it that does not exist
 * until createDirectory runs.
 */
#include "lorvo_db/recording_file_store.h"

#include "zorpa_utils/io_file_store.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lorvo_db;
using testing_support::runTask;

namespace {

class RecordingFileStoreTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(root.isValid()); }

  // Nothing creates this folder up front, so a test can see how the store behaves when it is
  // missing.
  std::string base() const {
    return (root.path() + QStringLiteral("/recording_file_store")).toStdString();
  }

  void writeFile(const std::string &path, const QByteArray &bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir root;
  // Members are initialized in declaration order, so root already exists when base() builds the
  // store's root here.
  RecordingFileStore store{zorpa_utils::getCommonFileStore({base()})};
  const RecordingFileReference reference{RecordingId::generate(), RecordingFileType::aacLc};
};

} // namespace

TEST_F(RecordingFileStoreTest, PathIsBaseFolderRecordingsIdAndExtension) {
  EXPECT_EQ(store.getRecordingPath(reference),
            base() + "/recordings/" + reference.recordingId.id.toStdString() + ".m4a");
}

TEST_F(RecordingFileStoreTest, IdsThatAreNotUuidsNeverBecomePaths) {
  const char *hostile[] = {"../../../../etc/passwd",
                           "..",
                           "",
                           "abc",
                           "a/b",
                           "00000000-0000-4000-8000-000000000000/../../x",
                           "/absolute/00000000-0000-4000-8000"};
  // A file beside the store's base; none of the rejected ids below may remove or reach it.
  const std::string outside = root.path().toStdString() + "/outside.m4a";
  writeFile(outside, "keep");
  for (const char *id : hostile) {
    const RecordingFileReference bad{RecordingId{QString::fromUtf8(id)}, RecordingFileType::aacLc};
    EXPECT_THROW(store.getRecordingPath(bad), std::invalid_argument) << id;
    EXPECT_THROW(runTask(store.readFileBinary(bad)), std::invalid_argument) << id;
    EXPECT_THROW(runTask(store.deleteRecording(bad)), std::invalid_argument) << id;
  }
  // A short relative id that climbs out of the recordings folder must be refused by delete too,
  // and the file beside the base must still exist afterwards.
  const RecordingFileReference climbing{RecordingId{QStringLiteral("../outside")},
                                        RecordingFileType::aacLc};
  EXPECT_THROW(runTask(store.deleteRecording(climbing)), std::invalid_argument);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(outside)));
}

// Clearing a store whose folder was never made must neither throw nor create the recordings
// folder.
TEST_F(RecordingFileStoreTest, DeleteAllFilesOnAMissingFolderCompletes) {
  EXPECT_NO_THROW(runTask(store.deleteAllFiles()));
  EXPECT_FALSE(QDir(QString::fromStdString(base() + "/recordings")).exists());
}

TEST_F(RecordingFileStoreTest, FilesAreReadDeletedAndClearedWithTheFolder) {
  runTask(store.createDirectory());
  runTask(store.createDirectory()); // an existing folder is no error
  // The bytes hold an embedded NUL and are given with an explicit length of 11, so the read must
  // return every byte rather than stopping at the NUL.
  writeFile(store.getRecordingPath(reference), QByteArray("audio\0bytes", 11));
  EXPECT_EQ(runTask(store.readFileBinary(reference)), QByteArray("audio\0bytes", 11));

  // Same id but .wav instead of .m4a names a file that was never written, so both read and delete
  // fail.
  const RecordingFileReference other{reference.recordingId, RecordingFileType::wav};
  EXPECT_ANY_THROW(runTask(store.readFileBinary(other)));
  EXPECT_ANY_THROW(runTask(store.deleteRecording(other)));

  runTask(store.deleteRecording(reference));
  EXPECT_ANY_THROW(runTask(store.readFileBinary(reference)));

  writeFile(store.getRecordingPath(reference), "again");
  // deleteAllFiles removes the recordings folder itself, not only its files; createDirectory
  // afterwards gives back an empty folder.
  runTask(store.deleteAllFiles());
  EXPECT_FALSE(QDir(QString::fromStdString(base() + "/recordings")).exists());
  runTask(store.createDirectory());
  EXPECT_TRUE(QDir(QString::fromStdString(base() + "/recordings")).isEmpty());
}
