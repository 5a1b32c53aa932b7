#pragma once

#include "lorvo_db/recording_file_reference.h"

#include "zorpa_utils/file_store.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>
#include <string>

namespace lorvo_db {

// Keeps one audio file per dictation in the folder "recordings" of a file store. A path is only
// ever built from a reference whose id is a valid UUID, so no id can reach outside the folder;
// any other id is refused with std::invalid_argument. Main thread.
class RecordingFileStore {
public:
  explicit RecordingFileStore(std::shared_ptr<zorpa_utils::FileStore> fileStore);

  // The absolute path of the reference's file: base path + "/recordings/<id>.<extension>".
  std::string getRecordingPath(const RecordingFileReference &reference) const;

  // Creates the folder "recordings" with its parents; an existing folder is no error.
  QCoro::Task<> createDirectory();
  // Deletes the folder "recordings" with everything inside. Never fails: every error (a missing
  // folder among them) is swallowed.
  QCoro::Task<> deleteAllFiles();
  // Deletes the reference's file; fails when it does not exist.
  QCoro::Task<> deleteRecording(RecordingFileReference reference);
  // The whole file; fails when it does not exist.
  QCoro::Task<QByteArray> readFileBinary(RecordingFileReference reference);

  const std::shared_ptr<zorpa_utils::FileStore> &fileStore() const { return fileStore_; }

private:
  std::shared_ptr<zorpa_utils::FileStore> fileStore_;
};

} // namespace lorvo_db
