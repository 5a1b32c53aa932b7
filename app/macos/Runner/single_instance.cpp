#include "single_instance.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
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

} // namespace

QString SingleInstance::defaultFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    return runtime + QStringLiteral("/Lorvo");
  }
  return QDir::tempPath() + QStringLiteral("/Lorvo-") + QString::number(::geteuid());
}

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), folder_(folder) {
  problem_ = preparePrivateFolder(folder_);
  if (!problem_.isEmpty()) {
    return;
  }
  const QByteArray lockPath = QFile::encodeName(folder_ + u'/' + QLatin1String(kLockName));
  lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    problem_ = QStringLiteral("cannot open the lock %1: %2")
                   .arg(QFile::decodeName(lockPath), systemError());
    return;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      role_ = Role::Second;
    } else {
      problem_ = QStringLiteral("cannot take the lock %1: %2")
                     .arg(QFile::decodeName(lockPath), systemError());
    }
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  role_ = Role::First;
  // A socket left by an earlier run that ended without cleaning up: the lock says it is stale.
  const QString socketPath = folder_ + u'/' + QLatin1String(kSocketName);
  QLocalServer::removeServer(socketPath);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
      serve(socket);
    }
  });
  if (!server_->listen(socketPath)) {
    problem_ = QStringLiteral("cannot listen on %1: %2").arg(socketPath, server_->errorString());
  }
}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) {
    server_->close();
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
  }
}

void SingleInstance::serve(QLocalSocket *socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
      }
      return;
    }
    const QByteArray line = socket->readLine(kMaxRequest + 1);
    if (line != kRaise) {
      socket->abort();
      return;
    }
    emit raiseRequested();
    socket->write(kRaised);
    socket->disconnectFromServer();
  });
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
