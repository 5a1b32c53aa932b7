#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <string>

namespace zorpa_utils {

// A store of files below one base folder, addressed by relative paths. A relative path is a
// non-empty sequence of names joined by "/"; an absolute path, an empty name, "." or ".." is
// refused with std::invalid_argument, so no path leaves the base folder. Failures reach the
// caller as StoreError at the co_await. Called on the main thread.
class FileStore {
public:
  virtual ~FileStore() = default;

  // The absolute base folder.
  virtual const std::string &basePath() const = 0;
  // basePath + "/" + relativePath, after checking relativePath.
  virtual std::string absolutePath(const std::string &relativePath) const = 0;

  // Creates the folder and its missing parents; an existing folder is no error.
  virtual QCoro::Task<> createFolderRecursively(std::string relativePath) = 0;
  // Deletes the folder with everything inside; fails when it does not exist.
  virtual QCoro::Task<> deleteFolder(std::string relativePath) = 0;
  // Deletes one file; fails when it does not exist.
  virtual QCoro::Task<> deleteFile(std::string relativePath) = 0;
  // The whole file; fails when it does not exist.
  virtual QCoro::Task<QByteArray> readFileBinary(std::string relativePath) = 0;
};

// Throws std::invalid_argument unless `relativePath` is a checked relative path (see FileStore).
void checkRelativePath(const std::string &relativePath);

} // namespace zorpa_utils
