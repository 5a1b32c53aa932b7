#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include <sys/types.h>

class QFileSystemWatcher;
class QLocalSocket;
class QSocketNotifier;

// Listens on a local (Unix) socket file for the user alone and keeps listening whatever its
// peers or the system do: a connection that cannot be taken because the process has no file
// descriptor left is taken on a spare one and closed at once (the listener stays open, the file
// stays), and a socket file that goes away or is replaced is made again. `QLocalServer` closes
// itself and deletes its file on the first failed accept. Main thread only.
class LocalSocketListener : public QObject {
public:
  // Receives each accepted connection, a child of the listener, to own from then on.
  using Handler = std::function<void(QLocalSocket *connection)>;

  LocalSocketListener(QString path, Handler handler, QObject *parent = nullptr);
  ~LocalSocketListener() override;
  LocalSocketListener(const LocalSocketListener &) = delete;
  LocalSocketListener &operator=(const LocalSocketListener &) = delete;

  // Removes whatever is at the path and listens there. False with errorString() when it cannot.
  bool listen();
  QString errorString() const { return error_; }

private:
  void acceptPending();
  // Listens anew when the file at the path is no longer the one this listener made, or when the
  // last attempt to listen failed.
  void checkFile();
  void closeSocket();

  QString path_;
  Handler handler_;
  QString error_;
  int fd_ = -1;
  // Held for the moment when no descriptor is left: freed, it takes the connection to close.
  int spareFd_ = -1;
  dev_t fileDevice_ = 0;
  ino_t fileInode_ = 0;
  QSocketNotifier *notifier_ = nullptr;
  QFileSystemWatcher *watcher_ = nullptr;
};
