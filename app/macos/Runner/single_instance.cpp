#include "single_instance.h"

#include "local_socket_listener.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kLockName = "instance.lock";
const char *const kSocketName = "instance.socket";
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Empty when `folder` is (now) a real folder of the current user with mode 0700; else the reason.
QString preparePrivateFolder(const QString &folder) {
  if (folder.isEmpty() || QDir::isRelativePath(folder)) {
    return QStringLiteral("the folder \"%1\" is not an absolute path").arg(folder);
  }
  QDir().mkpath(QFileInfo(folder).absolutePath());
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("cannot create %1: %2").arg(folder, systemError());
  }
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return QStringLiteral("%1 is not a folder of its own (%2)").arg(folder, systemError());
  }
  struct stat status {};
  QString problem;
  if (::fstat(fd, &status) != 0) {
    problem = QStringLiteral("cannot examine %1: %2").arg(folder, systemError());
  } else if (status.st_uid != ::geteuid()) {
    problem = QStringLiteral("%1 belongs to another user").arg(folder);
  } else if ((status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    problem = QStringLiteral("cannot make %1 private: %2").arg(folder, systemError());
  }
  ::close(fd);
  return problem;
}

// Why the file at the lock's place is not a lock file of the user's; empty when it is one.
QString unusableLock(const struct stat &status, const QString &path) {
  if (S_ISLNK(status.st_mode)) {
    return QStringLiteral("the lock %1 is a symbolic link").arg(path);
  }
  if (!S_ISREG(status.st_mode)) {
    return QStringLiteral("the lock %1 is not a file").arg(path);
  }
  if (status.st_uid != ::geteuid()) {
    return QStringLiteral("the lock %1 belongs to another user").arg(path);
  }
  return {};
}

} // namespace

QString SingleInstance::defaultFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    return runtime + QStringLiteral("/Lorvo");
  }
  return QDir::tempPath() + QStringLiteral("/Lorvo-") + QString::number(::geteuid());
}

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), folder_(folder),
      connections_(kMaxConnections, kRequestTimeout,
                   [this](QObject *socket) { drop(static_cast<QLocalSocket *>(socket)); }) {
  problem_ = preparePrivateFolder(folder_);
  if (!problem_.isEmpty()) {
    return;
  }
  const QByteArray lockPath = QFile::encodeName(folder_ + u'/' + QLatin1String(kLockName));
  const QString lockName = QFile::decodeName(lockPath);
  // Anything but a lock file of the user's at its place may have been put there to turn the
  // guard off: it is refused, never followed (a link) nor waited on (a named pipe).
  lockFd_ =
      ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat status {};
  if (lockFd_ < 0) {
    const QString reason = systemError();
    if (::lstat(lockPath.constData(), &status) != 0) {
      // Nothing there, and nothing could be made: no guard, but nothing planted either.
      problem_ = QStringLiteral("cannot make the lock %1: %2").arg(lockName, reason);
      return;
    }
    problem_ = unusableLock(status, lockName);
    if (problem_.isEmpty()) {
      problem_ = QStringLiteral("the lock %1 cannot be opened (%2)").arg(lockName, reason);
    }
    role_ = Role::Refused;
    return;
  }
  problem_ = ::fstat(lockFd_, &status) != 0
                 ? QStringLiteral("cannot examine the lock %1: %2").arg(lockName, systemError())
                 : unusableLock(status, lockName);
  if (!problem_.isEmpty()) {
    role_ = Role::Refused;
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      role_ = Role::Second;
    } else {
      problem_ = QStringLiteral("cannot take the lock %1: %2").arg(lockName, systemError());
    }
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  role_ = Role::First;
  // The listener removes a socket left by an earlier run that ended without cleaning up: the
  // lock says it is stale.
  const QString socketPath = folder_ + u'/' + QLatin1String(kSocketName);
  listener_ = new LocalSocketListener(
      socketPath, [this](QLocalSocket *socket) { serve(socket); }, this);
  if (!listener_->listen()) {
    problem_ = listener_->errorString();
  }
}

SingleInstance::~SingleInstance() {
  // Its connections go with it, while what they report to still exists.
  delete listener_;
  if (lockFd_ >= 0) {
    ::close(lockFd_);
  }
}

void SingleInstance::serve(QLocalSocket *socket) {
  connections_.admit(socket);
  connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > kMaxRequest) {
        drop(socket);
      }
      return;
    }
    const QByteArray line = socket->readLine(kMaxRequest + 1);
    if (line != kRaise) {
      drop(socket);
      return;
    }
    emit raiseRequested();
    socket->write(kRaised);
    socket->disconnectFromServer();
  });
}

void SingleInstance::drop(QLocalSocket *socket) {
  connections_.forget(socket);
  disconnect(socket, nullptr, this, nullptr);
  socket->abort();
  socket->deleteLater();
}

bool SingleInstance::askFirstToRaise(std::chrono::milliseconds timeout) {
  if (role_ != Role::Second) {
    return false;
  }
  QLocalSocket socket;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  bool confirmed = false;
  connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(kRaise); });
  connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    if (socket.canReadLine()) {
      confirmed = socket.readLine(kMaxRequest + 1) == kRaised;
      loop.quit();
    } else if (socket.bytesAvailable() > kMaxRequest) {
      loop.quit();
    }
  });
  connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
    problem_ = socket.errorString();
    loop.quit();
  });
  connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  socket.connectToServer(folder_ + u'/' + QLatin1String(kSocketName));
  deadline.start(timeout);
  if (socket.state() != QLocalSocket::UnconnectedState) {
    loop.exec();
  }
  if (!confirmed && problem_.isEmpty()) {
    problem_ = QStringLiteral("the running Lorvo did not answer");
  }
  return confirmed;
}
