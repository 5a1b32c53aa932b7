#pragma once

#include "runtime/bounded_connections.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class LocalSocketListener;
class QLocalSocket;

// One running Lorvo per user. The first start holds a lock on "instance.lock" in a folder private
// to the user and listens on the local socket "instance.socket" beside it; a later start finds
// the lock taken, asks the first over that socket to bring its window to the front, and ends
// before it opens anything else. The lock goes with the process, however it ends. The first
// keeps its socket reachable: any local program may connect, so at most kMaxConnections are
// kept open (one more closes the oldest) and each is closed kRequestTimeout after it opened.
// Main thread.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  enum class Role {
    First,     // this process holds the lock
    Second,    // another process holds it
    Unchecked, // the folder or the lock could not be made or taken; see problem()
    Refused,   // something other than a lock file of the user's is at the lock's place; the
               // start must stop, since it cannot tell whether another Lorvo runs
  };

  static constexpr int kMaxConnections = 8;
  static constexpr std::chrono::milliseconds kRequestTimeout{std::chrono::seconds(2)};

  // Takes the lock in `folder`, which is created for the user alone when missing; an existing
  // one must be a real folder (no link) owned by the user.
  explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
  ~SingleInstance() override;
  SingleInstance(const SingleInstance &) = delete;
  SingleInstance &operator=(const SingleInstance &) = delete;

  // "$XDG_RUNTIME_DIR/Lorvo"; without a runtime folder "<temp>/Lorvo-<user id>".
  static QString defaultFolder();

  Role role() const { return role_; }
  // Why the role is Unchecked or Refused (or why a first instance cannot be reached); empty
  // otherwise.
  QString problem() const { return problem_; }

  // Second only: asks the first instance to bring its window to the front and waits, running the
  // event loop, up to `timeout` for its confirmation. True when the first confirmed. The bound
  // leaves room for a first instance on a busy machine; a frozen one costs the second start it.
  bool askFirstToRaise(std::chrono::milliseconds timeout = std::chrono::seconds(10));

signals:
  // First only: another start asked for the window.
  void raiseRequested();

private:
  void serve(QLocalSocket *socket);
  void drop(QLocalSocket *socket);

  QString folder_;
  Role role_ = Role::Unchecked;
  QString problem_;
  int lockFd_ = -1;
  runtime::BoundedConnections connections_;
  LocalSocketListener *listener_ = nullptr;
};
