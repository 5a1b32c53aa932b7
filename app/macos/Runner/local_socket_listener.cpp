/*
 * Binds a non-blocking Unix stream socket at the path, restricts the file to its owner and notes
 * its device and inode. A socket notifier drains waiting connections into the handler. A watcher
 * on the parent folder re-checks the file on every change and calls listen() again when the file
 * is not the one made. A descriptor on /dev/null is held in reserve to take and drop connections
 * that arrive when no descriptor is left.
 */
#include "local_socket_listener.h"

#include "runtime/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 64;
// The pause before accepting again when even the spare descriptor is gone.
constexpr std::chrono::milliseconds kRetryPause{100};

int openSpare() {
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

LocalSocketListener::LocalSocketListener(QString path, Handler handler, QObject *parent)
    : QObject(parent), path_(std::move(path)), handler_(std::move(handler)) {
  spareFd_ = openSpare();
}

LocalSocketListener::~LocalSocketListener() {
  closeSocket();
  if (spareFd_ >= 0) {
    ::close(spareFd_);
  }
}

bool LocalSocketListener::listen() {
  closeSocket();
  const QByteArray native = QFile::encodeName(path_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs a terminating zero, which the zeroed address supplies only when the path is
  // shorter than the array.
  if (native.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
    error_ = QStringLiteral("the path %1 is too long for a socket").arg(path_);
    return false;
  }
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  const auto fail = [this](const char *what) {
    error_ = QStringLiteral("cannot %1 %2: %3")
                 .arg(QLatin1String(what), path_, QString::fromLocal8Bit(std::strerror(errno)));
    closeSocket();
    return false;
  };
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    return fail("make a socket for");
  }
  ::unlink(native.constData());
  if (::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
    return fail("bind");
  }
  struct stat status {};
  if (::chmod(native.constData(), 0600) != 0 || ::lstat(native.constData(), &status) != 0) {
    return fail("restrict");
  }
  // Device and inode identify this very file, so checkFile can tell it apart from one made in its
  // place.
  fileDevice_ = status.st_dev;
  fileInode_ = status.st_ino;
  if (::listen(fd_, kBacklog) != 0) {
    return fail("listen on");
  }
  // Made anew at each listen, since closeSocket deletes the old one; the watcher is made once and
  // kept across calls.
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
  if (watcher_ == nullptr) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { checkFile(); });
  }
  const QString folder = QFileInfo(path_).absolutePath();
  if (!watcher_->directories().contains(folder)) {
    watcher_->addPath(folder);
  }
  error_.clear();
  return true;
}

void LocalSocketListener::acceptPending() {
  while (fd_ >= 0) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      // Interrupted or aborted attempts say nothing about what is still waiting, so the loop tries
      // again.
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
        continue;
      }
      if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
        // Taken and closed at once, or the waiting connection would wake this up without end.
        ::close(spareFd_);
        // The system claims the descriptor before it looks for a connection, so EMFILE also
        // comes when none is waiting; then this one finds none and the round ends.
        const int refused = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (refused >= 0) {
          ::close(refused);
        }
        spareFd_ = openSpare();
        if (refused < 0) {
          return;
        }
        continue;
      }
      if (errno == EMFILE || errno == ENFILE) {
        // Not even the spare is left: try again in a moment rather than wake up without end.
        notifier_->setEnabled(false);
        runtime::Clock::current().singleShot(kRetryPause, this, [this] {
          // The spare is reopened here if it could not be before; the notifier may be gone if a
          // listen failed in between.
          if (spareFd_ < 0) {
            spareFd_ = openSpare();
          }
          if (notifier_ != nullptr) {
            notifier_->setEnabled(true);
          }
        });
      }
      // Else nothing is waiting (EAGAIN): the notifier calls again.
      return;
    }
    auto *socket = new QLocalSocket(this);
    // A descriptor the socket cannot take is closed here so it does not leak, and the loop goes on
    // to the next connection.
    if (!socket->setSocketDescriptor(connection, QLocalSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
      ::close(connection);
      delete socket;
      continue;
    }
    handler_(socket);
  }
}

void LocalSocketListener::checkFile() {
  struct stat status {};
  // A failed earlier listen (fd_ below zero), nothing at the path, something other than a socket,
  // or another file at the path all count as not ours.
  const bool ours = fd_ >= 0 && ::lstat(QFile::encodeName(path_).constData(), &status) == 0 &&
                    S_ISSOCK(status.st_mode) && status.st_dev == fileDevice_ &&
                    status.st_ino == fileInode_;
  if (!ours) {
    listen();
  }
}

void LocalSocketListener::closeSocket() {
  delete notifier_;
  notifier_ = nullptr;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}
