#include "platform/preferences/file_preferences.h"

#include "platform/paths/paths_platform.h"
#include "platform/paths/rename_without_replacing.h"
#include "serial_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void fail(const std::string &what, const QString &path, int error) {
  throw std::runtime_error(what + " " + path.toStdString() + ": " + std::strerror(error));
}

// Closes a file descriptor when it goes out of scope.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
};

void writeAll(int fd, const std::string &text, const QString &path) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("Could not write the preferences file", path, errno);
    }
    written += static_cast<std::size_t>(n);
  }
}

} // namespace

// Everything but the worker is touched only by jobs on the worker thread.
struct FilePreferences::Impl {
  explicit Impl(QString path) : filePath(std::move(path)) {}

  QString filePath;
  bool loaded = false;
  // Every entry of the file, text or not: entries that are not text are not handed out, but
  // they are written back unchanged.
  nlohmann::json values = nlohmann::json::object();
  // Last member: destroyed first, so it finishes its jobs while the rest still exists.
  detail::SerialWorker worker;

  void ensureLoaded() {
    if (loaded) {
      return;
    }
    const QByteArray native = QFile::encodeName(filePath);
    // Without following a link, and without blocking on a FIFO or a device in its place.
    FileDescriptor file(
        ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) {
      if (errno == ENOENT) {
        loaded = true;
        return;
      }
      if (errno == ELOOP) {
        throw std::runtime_error("The preferences file " + filePath.toStdString() +
                                 " is a symbolic link; it is not opened");
      }
      fail("Could not read the preferences file", filePath, errno);
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
      fail("Could not read the preferences file", filePath, errno);
    }
    if (!S_ISREG(status.st_mode)) {
      throw std::runtime_error("The preferences file " + filePath.toStdString() +
                               " is not a regular file; it is not opened");
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        fail("Could not read the preferences file", filePath, errno);
      }
      if (n == 0) {
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      // Keep the unreadable file for inspection and start afresh rather than fail forever.
      const QString aside = setAside();
      std::fprintf(stderr, "Preferences file %s was unreadable; moved it to %s\n",
                   qPrintable(filePath), qPrintable(aside));
    } else {
      values = std::move(json);
    }
    loaded = true;
  }

  // Moves the file to the first free name of "<file>.broken", "<file>.broken.2", ...; an earlier
  // copy is never replaced.
  QString setAside() const {
    for (int number = 1; number <= 1000; ++number) {
      const QString aside =
          filePath + ".broken" + (number == 1 ? QString() : "." + QString::number(number));
      try {
        if (renameWithoutReplacing(filePath, aside)) {
          return aside;
        }
      } catch (const std::runtime_error &error) {
        throw std::runtime_error("The preferences file " + filePath.toStdString() +
                                 " is unreadable and could not be moved aside: " + error.what());
      }
    }
    throw std::runtime_error("The preferences file " + filePath.toStdString() +
                             " is unreadable, and 1000 unreadable copies are kept already");
  }

  // Creates the folder for the user alone when it is missing. An existing folder is narrowed to
  // the user but never made writable: a folder the user made read-only is reported.
  void prepareFolder() const {
    const QString folder = QFileInfo(filePath).absolutePath();
    const QByteArray native = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) {
      throw std::runtime_error("Could not create the preferences folder " + folder.toStdString());
    }
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
      fail("Could not create the preferences folder", folder, errno);
    }
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
      fail("Could not examine the preferences folder", folder, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
      throw std::runtime_error("The preferences folder " + folder.toStdString() +
                               " is not a folder");
    }
    if (status.st_uid != ::geteuid()) {
      return;
    }
    if ((status.st_mode & S_IWUSR) == 0) {
      throw std::runtime_error("The preferences folder " + folder.toStdString() +
                               " is read-only; the preferences were not saved");
    }
    if ((status.st_mode & 077) != 0) {
      ::chmod(native.constData(), status.st_mode & 0700);
    }
  }

  void save() const {
    prepareFolder();
    const std::string text = values.dump(2) + "\n";
    // Written to a temporary file beside the target and renamed over it, so that a crash never
    // leaves a half-written preferences file.
    QByteArray temporary = QFile::encodeName(filePath + ".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
      fail("Could not write the preferences file", filePath, errno);
    }
    try {
      FileDescriptor file(fd);
      writeAll(file.fd, text, filePath);
      if (::fsync(file.fd) != 0) {
        fail("Could not write the preferences file", filePath, errno);
      }
      file.fd = -1;
      if (::close(fd) != 0) {
        fail("Could not write the preferences file", filePath, errno);
      }
      if (::rename(temporary.constData(), QFile::encodeName(filePath).constData()) != 0) {
        fail("Could not write the preferences file", filePath, errno);
      }
    } catch (...) {
      ::unlink(temporary.constData());
      throw;
    }
  }

  // Applies `change`, saves, and undoes the change in memory when saving fails.
  template <typename Change> void changeAndSave(const std::string &key, Change change) {
    ensureLoaded();
    std::optional<nlohmann::json> before;
    if (auto it = values.find(key); it != values.end()) {
      before = *it;
    }
    change();
    try {
      save();
    } catch (...) {
      if (before) {
        values[key] = *before;
      } else {
        values.erase(key);
      }
      throw;
    }
  }
};

FilePreferences::FilePreferences(QString filePath)
    : impl_(std::make_unique<Impl>(std::move(filePath))) {}

FilePreferences::~FilePreferences() = default;

QString FilePreferences::defaultFilePath() {
  return XdgPaths().configFolder() + "/preferences.json";
}

const QString &FilePreferences::filePath() const {
  return impl_->filePath;
}

QCoro::Task<std::optional<std::string>> FilePreferences::getString(std::string key) {
  Impl *impl = impl_.get();
  // Named awaiters throughout: GCC 12 destroys a lambda temporary inside a co_await expression
  // twice.
  auto job = impl->worker.run([impl, key]() -> std::optional<std::string> {
    impl->ensureLoaded();
    auto it = impl->values.find(key);
    if (it == impl->values.end() || !it->is_string()) {
      return std::nullopt;
    }
    return it->get<std::string>();
  });
  co_return co_await job;
}

QCoro::Task<> FilePreferences::setString(std::string key, std::string value) {
  Impl *impl = impl_.get();
  auto job = impl->worker.run(
      [impl, key, value] { impl->changeAndSave(key, [&] { impl->values[key] = value; }); });
  co_await job;
}

QCoro::Task<> FilePreferences::remove(std::string key) {
  Impl *impl = impl_.get();
  auto job = impl->worker.run([impl, key] {
    impl->ensureLoaded();
    if (!impl->values.contains(key)) {
      return;
    }
    impl->changeAndSave(key, [&] { impl->values.erase(key); });
  });
  co_await job;
}

} // namespace platform
