/*
 * Implements a file store rooted at an absolute base folder. Each operation first validates its
 * relative path and joins it to the base. The file-system work then runs as a job from
 * engine::runInBackground, which the coroutine awaits. Failures inside a job reach the awaiting
 * caller as StoreError. getCommonFileStore builds a new store for the given options on every call.
 */
#include "zorpa_utils/io_file_store.h"

#include "engine/async.h"
#include "platform/paths/private_files.h"
#include "zorpa_utils/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace zorpa_utils {
namespace {

QString q(const std::string &text) {
  return QString::fromStdString(text);
}

} // namespace

IOFileStore::IOFileStore(std::string basePath) : basePath_(std::move(basePath)) {
  // The base is checked once here, so absolutePath can later just append to it.
  if (basePath_.empty()) {
    throw std::invalid_argument("A file store needs a base folder; the given one is empty");
  }
  if (!QDir::isAbsolutePath(q(basePath_))) {
    throw std::invalid_argument("A file store needs an absolute base folder, not \"" + basePath_ +
                                "\"");
  }
}

std::string IOFileStore::absolutePath(const std::string &relativePath) const {
  // Refused paths throw before any background job is created. Example: base "/data" with
  // "notes/a.txt" gives "/data/notes/a.txt".
  checkRelativePath(relativePath);
  return basePath_ + "/" + relativePath;
}

QCoro::Task<> IOFileStore::createFolderRecursively(std::string relativePath) {
  const QString path = q(absolutePath(relativePath));
  // The lambda captures the computed path by value, so the job does not depend on the coroutine's
  // locals.
  auto job = engine::runInBackground([path] {
    try {
      platform::makePrivateFolder(path);
    } catch (const std::runtime_error &error) {
      // Platform runtime errors are rethrown as StoreError, so callers deal with a single error
      // type.
      throw StoreError(error.what());
    }
  });
  co_await job;
}

QCoro::Task<> IOFileStore::deleteFolder(std::string relativePath) {
  const QString path = q(absolutePath(relativePath));
  auto job = engine::runInBackground([path] {
    const QFileInfo info(path);
    // A symbolic link is refused even when it points at a folder, so removeRecursively is never
    // handed a link.
    if (!info.exists() || !info.isDir() || info.isSymLink()) {
      throw StoreError("No folder to delete at " + path.toStdString());
    }
    if (!QDir(path).removeRecursively()) {
      throw StoreError("Could not delete the folder " + path.toStdString());
    }
  });
  co_await job;
}

QCoro::Task<> IOFileStore::deleteFile(std::string relativePath) {
  const QString path = q(absolutePath(relativePath));
  auto job = engine::runInBackground([path] {
    const QFileInfo info(path);
    // QFileInfo reports a dangling link as not existing, yet it is still an entry to remove; the
    // isSymLink test lets it through.
    if (!info.exists() && !info.isSymLink()) {
      throw StoreError("No file to delete at " + path.toStdString());
    }
    // isDir follows links, so a link that points at a folder is refused here as well.
    if (info.isDir()) {
      throw StoreError("Not a file: " + path.toStdString());
    }
    if (!QFile::remove(path)) {
      throw StoreError("Could not delete the file " + path.toStdString());
    }
  });
  co_await job;
}

QCoro::Task<QByteArray> IOFileStore::readFileBinary(std::string relativePath) {
  const QString path = q(absolutePath(relativePath));
  auto job = engine::runInBackground([path] {
    QFile file(path);
    // Folders are refused before open is tried. The message includes Qt's error text only when the
    // entry exists; otherwise it says the file does not exist.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
      throw StoreError("Could not read the file " + path.toStdString() + ": " +
                       (file.exists() ? file.errorString().toStdString() : "it does not exist"));
    }
    return file.readAll();
  });
  co_return co_await job;
}

std::shared_ptr<IOFileStore> getCommonFileStore(const CommonFileStoreOptions &options) {
  return std::make_shared<IOFileStore>(options.basePath);
}

} // namespace zorpa_utils
