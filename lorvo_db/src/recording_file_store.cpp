#include "lorvo_db/recording_file_store.h"

#include <QFileInfo>
#include <QString>

#include <stdexcept>

namespace lorvo_db {

namespace {

constexpr const char *kRecordingsFolder = "recordings";

std::string checkedRelativePath(const RecordingFileReference &reference) {
  if (!reference.recordingId.isValidUuid()) {
    throw std::invalid_argument("recording id \"" + reference.recordingId.id.toStdString() +
                                "\" is not a UUID");
  }
  return reference.relativePath().toStdString();
}

} // namespace

RecordingFileStore::RecordingFileStore(std::shared_ptr<zorpa_utils::FileStore> fileStore)
    : fileStore_(std::move(fileStore)) {
  if (!fileStore_) {
    throw std::invalid_argument("a recording file store needs a file store");
  }
}

std::string RecordingFileStore::getRecordingPath(const RecordingFileReference &reference) const {
  return fileStore_->absolutePath(checkedRelativePath(reference));
}

// Awaited tasks are kept in named locals: a failing co_await on a temporary can destroy the
// temporary twice with GCC 12.
QCoro::Task<> RecordingFileStore::createDirectory() {
  auto store = fileStore_;
  auto created = store->createFolderRecursively(kRecordingsFolder);
  co_await created;
}

QCoro::Task<> RecordingFileStore::deleteAllFiles() {
  auto store = fileStore_;
  if (!QFileInfo(QString::fromStdString(store->absolutePath(kRecordingsFolder))).isDir()) {
    co_return; // nothing to delete
  }
  try {
    auto deleted = store->deleteFolder(kRecordingsFolder);
    co_await deleted;
  } catch (...) {
    // A missing folder, or one that cannot be removed, leaves nothing to do here: the next
    // createDirectory starts the folder again.
  }
}

QCoro::Task<> RecordingFileStore::deleteRecording(RecordingFileReference reference) {
  const std::string path = checkedRelativePath(reference);
  auto store = fileStore_;
  auto deleted = store->deleteFile(path);
  co_await deleted;
}

QCoro::Task<QByteArray> RecordingFileStore::readFileBinary(RecordingFileReference reference) {
  const std::string path = checkedRelativePath(reference);
  auto store = fileStore_;
  auto read = store->readFileBinary(path);
  co_return co_await read;
}

} // namespace lorvo_db
