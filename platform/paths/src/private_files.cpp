/*
 * Makes and repairs the program's folders and files so that only their owner has rights.
 * makePrivateFolder and makePrivateFile create with modes 0700 and 0600, or strip group, other and
 * special bits from what already exists; they throw std::runtime_error or std::system_error on
 * failure. narrowPrivateTree walks an existing tree through descriptors, never following links
 * below its top, and collects one sentence per problem instead of throwing.
 * narrowApplicationFolders runs it over the four folders of applicationFolders. Modes are only
 * ever lowered, and only on entries the effective user owns.
 */
#include "platform/paths/private_files.h"

#include "platform/paths/paths_platform.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The rights kept are read, write and search for the owner on folders, and read and write on
// files. Narrowing ANDs a mode with these, so a 0555 folder becomes 0500, never 0700.
constexpr mode_t kFolderRights = 0700;
constexpr mode_t kFileRights = 0600;
// Deeper trees are not Lorvo's own; they are reported rather than walked.
constexpr int kMaxDepth = 32;

// Throws std::system_error with `error` and a message of `what` and the path, e.g. "Could not
// create the folder /a/b".
[[noreturn]] void fail(const char *what, const QByteArray &path, int error) {
  throw std::system_error(error, std::generic_category(),
                          std::string(what) + " " + path.toStdString());
}

// The mode `status` should have: the same rights, less every one outside `keep`.
mode_t narrowed(const struct stat &status, mode_t keep) {
  // The file type bits go too, so the result compares only with the rights part of st_mode, as
  // needsNarrowing does with 07777.
  return status.st_mode & keep;
}

// True only for an entry the effective user owns whose rights or special bits differ from the
// narrowed ones: 0755 needs it (0700), 0700 does not, so an already private entry is not touched.
bool needsNarrowing(const struct stat &status, mode_t keep) {
  return status.st_uid == ::geteuid() && (status.st_mode & 07777) != narrowed(status, keep);
}

// Walks one tree depth first through open folder descriptors, narrowing folders to kFolderRights
// and regular files to kFileRights. Every failure or skipped entry becomes a sentence in
// `problems`, and the walk goes on.
class TreeNarrowing {
public:
  // Sentences for the caller, in the order the walk met them.
  std::vector<std::string> problems;

  // Narrows the folder open at `fd` (read from `path`), then everything in it.
  void folder(int fd, const std::string &path, int depth) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      report(path, std::strerror(errno));
      return;
    }
    // A folder of another user is neither narrowed nor walked into.
    if (status.st_uid != ::geteuid()) {
      problems.push_back(path + " belongs to another user and was left as it is");
      return;
    }
    if (needsNarrowing(status, kFolderRights) &&
        ::fchmod(fd, narrowed(status, kFolderRights)) != 0) {
      report(path, std::strerror(errno));
    }
    // The folder at the limit is still narrowed; only what lies inside it is skipped. The top is
    // depth 0, so a folder 32 levels down keeps its contents as they are.
    if (depth >= kMaxDepth) {
      problems.push_back(path + " lies too deep below the folder and was left as it is");
      return;
    }
    // fdopendir takes over the descriptor it is given, and closedir closes it. The duplicate keeps
    // `fd` open for the fstatat and openat calls in entry, and for the caller, who closes it.
    const int listing = ::dup(fd);
    DIR *entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
      report(path, std::strerror(errno));
      if (listing >= 0) {
        ::close(listing);
      }
      return;
    }
    while (const dirent *entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      this->entry(fd, name, path + "/" + name, depth);
    }
    ::closedir(entries);
  }

private:
  void entry(int folderFd, const std::string &name, const std::string &path, int depth) {
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW makes a link report as a link, so it falls to the non-regular case below
    // instead of leading out of the tree.
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      report(path, std::strerror(errno));
      return;
    }
    if (S_ISDIR(status.st_mode)) {
      // O_NOFOLLOW makes the open fail should the name have become a link since the fstatat.
      const int child =
          ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        // Kept before fchmodat can change errno, so the report names why the open failed.
        const int openError = errno;
        // What it holds cannot be reached; narrowing the folder still closes it to others.
        if (needsNarrowing(status, kFolderRights)) {
          ::fchmodat(folderFd, name.c_str(), narrowed(status, kFolderRights), 0);
        }
        report(path, std::strerror(openError));
        return;
      }
      // Recursion; the child's descriptor is closed here once its whole subtree is done.
      folder(child, path, depth + 1);
      ::close(child);
      return;
    }
    if (!S_ISREG(status.st_mode)) {
      return; // links, sockets and pipes keep what they have
    }
    if (status.st_uid != ::geteuid()) {
      problems.push_back(path + " belongs to another user and was left as it is");
      return;
    }
    if (needsNarrowing(status, kFileRights) &&
        ::fchmodat(folderFd, name.c_str(), narrowed(status, kFileRights), 0) != 0) {
      report(path, std::strerror(errno));
    }
  }

  // Every failure sentence has this form, e.g. "/x/Lorvo/a could not be narrowed to the user:
  // Permission denied".
  void report(const std::string &path, const char *reason) {
    problems.push_back(path + " could not be narrowed to the user: " + reason);
  }
};

} // namespace

// An empty or relative path is refused before the disk is touched; the message quotes it, so an
// empty path reads "".
void makePrivateFolder(const QString &folder) {
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    throw std::runtime_error("The folder \"" + folder.toStdString() + "\" is not an absolute path");
  }
  // cleanPath drops a trailing slash and doubled ones, so the loop below sees each level once.
  const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
  // Each missing level in turn, from the top, so that every one made is 0700. A level that
  // exists may still answer otherwise (a read-only file system above the folder).
  for (qsizetype end = native.indexOf('/', 1); end != -1; end = native.indexOf('/', end + 1)) {
    const QByteArray level = native.left(end);
    // A level that is a file also answers EEXIST and passes here; a later mkdir below it then
    // fails, and that throws.
    if (::mkdir(level.constData(), kFolderRights) == 0 || errno == EEXIST) {
      continue;
    }
    // Saved because stat below overwrites errno; the error thrown is the one mkdir gave.
    const int error = errno;
    struct stat status {};
    if (::stat(level.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      fail("Could not create the folder", level, error);
    }
  }
  // A folder just made needs no narrowing; only an existing one is examined.
  if (::mkdir(native.constData(), kFolderRights) == 0) {
    return;
  }
  if (errno != EEXIST) {
    fail("Could not create the folder", native, errno);
  }
  struct stat status {};
  // stat follows a link, so a link in place of the folder is checked and narrowed at its target.
  if (::stat(native.constData(), &status) != 0) {
    fail("Could not examine the folder", native, errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    throw std::runtime_error("The folder " + native.toStdString() + " is not a folder");
  }
  if (needsNarrowing(status, kFolderRights) &&
      ::chmod(native.constData(), narrowed(status, kFolderRights)) != 0) {
    fail("Could not narrow the folder", native, errno);
  }
}

// A missing parent folder gives ENOENT from open and a std::system_error. A folder at `path` gives
// EEXIST, and then the not-a-regular-file error.
void makePrivateFile(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  // O_EXCL fails with EEXIST on any existing name, links included, so an existing file is never
  // opened or truncated and keeps its contents; it is only examined and narrowed.
  const int fd =
      ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, kFileRights);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST) {
    fail("Could not create the file", native, errno);
  }
  struct stat status {};
  if (::stat(native.constData(), &status) != 0) {
    fail("Could not examine the file", native, errno);
  }
  if (!S_ISREG(status.st_mode)) {
    throw std::runtime_error("The file " + native.toStdString() + " is not a regular file");
  }
  if (needsNarrowing(status, kFileRights) &&
      ::chmod(native.constData(), narrowed(status, kFileRights)) != 0) {
    fail("Could not narrow the file", native, errno);
  }
}

// The top is opened following links, unlike everything below it. A missing folder gives an empty
// list, and any other open failure gives a single sentence.
std::vector<std::string> narrowPrivateTree(const QString &folder) {
  const QByteArray native = QFile::encodeName(folder);
  // The folder itself may be a link: where the user keeps it is the user's choice.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return {};
    }
    return {native.toStdString() + " could not be narrowed to the user: " + std::strerror(errno)};
  }
  TreeNarrowing narrowing;
  narrowing.folder(fd, native.toStdString(), 0);
  ::close(fd);
  return narrowing.problems;
}

// Always four, in the order data, config, state, cache; each is the XDG folder followed by /Lorvo,
// with the fallbacks of xdgApplicationFolder.
std::vector<QString> applicationFolders() {
  return {xdgApplicationFolder("XDG_DATA_HOME", ".local/share"),
          xdgApplicationFolder("XDG_CONFIG_HOME", ".config"),
          xdgApplicationFolder("XDG_STATE_HOME", ".local/state"),
          xdgApplicationFolder("XDG_CACHE_HOME", ".cache")};
}

// Problems of all four trees, joined in applicationFolders' order; a folder that does not exist
// adds none.
std::vector<std::string> narrowApplicationFolders() {
  std::vector<std::string> problems;
  for (const QString &folder : applicationFolders()) {
    for (std::string &problem : narrowPrivateTree(folder)) {
      problems.push_back(std::move(problem));
    }
  }
  return problems;
}

} // namespace platform
