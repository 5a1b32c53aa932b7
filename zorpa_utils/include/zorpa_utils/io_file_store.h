#pragma once

#include "zorpa_utils/file_store.h"

#include <memory>
#include <string>

namespace zorpa_utils {

// A FileStore on the local file system. File work runs off the main thread; results and errors
// come back on it. Its folders hold the user's own files: those it creates are for the user alone
// (0700, missing parents too), and an existing one is narrowed to the user.
class IOFileStore : public FileStore {
public:
  // Throws std::invalid_argument when `basePath` is empty or not absolute. The folder itself
  // need not exist yet.
  explicit IOFileStore(std::string basePath);

  const std::string &basePath() const override { return basePath_; }
  std::string absolutePath(const std::string &relativePath) const override;

  QCoro::Task<> createFolderRecursively(std::string relativePath) override;
  QCoro::Task<> deleteFolder(std::string relativePath) override;
  QCoro::Task<> deleteFile(std::string relativePath) override;
  QCoro::Task<QByteArray> readFileBinary(std::string relativePath) override;

private:
  std::string basePath_;
};

struct CommonFileStoreOptions {
  std::string basePath;
};

// An IOFileStore on options.basePath (same checks as its constructor).
std::shared_ptr<IOFileStore> getCommonFileStore(const CommonFileStoreOptions &options);

} // namespace zorpa_utils
