/*
 * Picks a private folder for SQLite's temporary files and points sqlite3_temp_directory at it,
 * once per process. The preferred folder, "Lorvo" under XDG_RUNTIME_DIR or under the temp path, is
 * created with mode 0700, must belong to the effective user, and has its mode narrowed to 0700. If
 * that fails, a new folder is made with mkdtemp and queued for removal at exit. configureOnce and
 * configuredFolder share one mutex and the remembered folder.
 */
#include "lorvo_db/sqlite_temp_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvo_db {

namespace {

// The mutex and the folder are function-local statics, so they are created on first use, whatever
// the order of initialisation.
std::mutex &setUpMutex() {
  static std::mutex mutex;
  return mutex;
}

QString &configured() {
  static QString folder;
  return folder;
}

[[noreturn]] void refuse(const QString &path, const std::string &why) {
  throw std::runtime_error("SQLite temporary folder " + path.toStdString() + " " + why);
}

// Folders made for this run only; SQLite removes its files when it closes them.
void removeAtExitWhenEmpty(std::string folder) {
  // The exit handler is registered only when the first folder comes in. It walks the same static
  // vector, so folders added later are covered too; rmdir leaves any folder that is not empty.
  static std::mutex mutex;
  static std::vector<std::string> folders;
  std::lock_guard lock(mutex);
  if (folders.empty()) {
    std::atexit([] {
      for (const std::string &made : folders) {
        ::rmdir(made.c_str());
      }
    });
  }
  folders.push_back(std::move(folder));
}

} // namespace

void preparePrivateFolder(const QString &path) {
  // Empty and relative paths are refused before anything is created on disk.
  if (path.isEmpty() || QDir::isRelativePath(path)) {
    refuse(path, "is not an absolute path");
  }
  const QByteArray native = QFile::encodeName(path);
  const QFileInfo info(path);
  // Parent folders are made with the default permissions; only the last folder is made with 0700.
  if (!QDir().mkpath(info.absolutePath())) {
    refuse(path, "has a parent folder that cannot be created");
  }
  // EEXIST is accepted; a folder that already exists is judged by the checks below.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    refuse(path, std::string("cannot be created: ") + std::strerror(errno));
  }
  // Open without following a link, then check what was opened, so the checks and the chmod
  // apply to the same folder.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    refuse(path, errno == ELOOP || errno == ENOTDIR
                     ? "is not a folder (or is a symbolic link)"
                     : std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat status {};
  const bool statted = ::fstat(fd, &status) == 0;
  const bool ownedByUs = statted && status.st_uid == ::geteuid();
  // fchmod is called only when the permission bits are not already exactly 0700, and only on a
  // folder that the effective user owns.
  const bool narrowed = ownedByUs && ((status.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!statted) {
    refuse(path, "cannot be examined");
  }
  if (!ownedByUs) {
    refuse(path, "belongs to another user");
  }
  if (!narrowed) {
    refuse(path, "cannot be made private");
  }
}

QString sqliteTempFolderPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Falls back to the temp path when XDG_RUNTIME_DIR is unset, empty or relative.
  const QString base =
      !runtime.isEmpty() && QDir::isAbsolutePath(runtime) ? runtime : QDir::tempPath();
  return base + QStringLiteral("/Lorvo");
}

QString prepareSqliteTempFolder() {
  const QString preferred = sqliteTempFolderPath();
  try {
    preparePrivateFolder(preferred);
    return preferred;
  } catch (const std::runtime_error &error) {
    // A shared temp folder can hold a "Lorvo" of another user: take a folder of our own there.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/Lorvo-XXXXXX"));
    // mkdtemp replaces the XXXXXX in pattern in place and creates the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error(
          std::string(error.what()) +
          "; no private folder can be made instead either: " + std::strerror(errno));
    }
    // Only fallback folders are queued for removal; the preferred folder stays after exit.
    removeAtExitWhenEmpty(pattern.toStdString());
    const QString folder = QFile::decodeName(pattern);
    std::fprintf(stderr, "%s; using the private folder %s instead\n", error.what(),
                 qPrintable(folder));
    return folder;
  }
}

void SqliteTempDirectory::configureOnce() {
  std::lock_guard lock(setUpMutex());
  // The folder is chosen once; later calls return without changing anything.
  if (!configured().isEmpty()) {
    return;
  }
  const QString folder = prepareSqliteTempFolder();
  // SQLite takes ownership of a string made by sqlite3_mprintf; set before any connection opens.
  sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(folder).constData());
  // The folder is remembered only after everything above has succeeded, so a call that threw lets
  // a later call try again.
  configured() = folder;
}

QString SqliteTempDirectory::configuredFolder() {
  std::lock_guard lock(setUpMutex());
  return configured();
}

} // namespace lorvo_db
