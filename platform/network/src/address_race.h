#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <vector>

namespace platform {

// One address a connection may be made to, as libcurl names it to its open-socket callback.
struct SocketAddress {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  socklen_t length = 0;
  sockaddr_storage address{};
};

// Connects to the first of several addresses that answers (Happy Eyeballs, RFC 8305): the
// families take turns, beginning with the first address's, and each attempt starts 250 ms after
// the one before or at once when that one fails, so a black-holed address costs 250 ms and a
// slow but working one keeps the whole budget. `finished` is emitted once, on a later turn of the
// event loop; `takeSocket` then hands over the connected socket, if one answered. Main thread
// only.
class AddressRace : public QObject {
  Q_OBJECT
public:
  AddressRace(std::vector<SocketAddress> addresses, std::chrono::milliseconds budget);
  ~AddressRace() override;

  void start();
  // The connected socket, once: the caller owns it. -1 when none answered.
  int takeSocket();

signals:
  // `timedOut` when the budget ran out before any address answered; else one answered, or
  // every one failed.
  void finished(bool timedOut);

private:
  struct Attempt {
    int socket = -1;
    std::unique_ptr<QSocketNotifier> writable;
  };

  void startNext();
  void settle(size_t index);
  void end(int socket, bool timedOut);

  std::vector<SocketAddress> addresses_;
  size_t next_ = 0;
  std::vector<Attempt> attempts_;
  std::chrono::milliseconds budget_;
  QTimer stagger_;
  QTimer deadline_;
  bool ended_ = false;
  int won_ = -1;
};

} // namespace platform
