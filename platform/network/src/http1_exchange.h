#pragma once

#include "platform/network/http1_connection_pool.h"
#include "platform/network/http1_reply_reader.h"
#include "platform/network/http_types.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// One request and its reply over one connection. A new socket is connected first (and its TLS
// handshake made); the request, head and body together, goes out in one write on a socket with
// Nagle's algorithm off; the reply is read as it arrives. The exchange fails when no byte moves
// for `timeout`, connecting included. `finished` is emitted once, on a later turn of the event
// loop, never inside `start`. Main thread only.
// It also fails when it has not finished by `deadline`, however steadily bytes keep moving, and
// when its reply exceeds the reader's limits.
class Http1Exchange : public QObject {
  Q_OBJECT
public:
  struct Target {
    QString host;
    quint16 port = 0;
    bool encrypted = false;
  };

  // Takes `socket` as its child: a new, unconnected one, or a connected one kept from an earlier
  // exchange.
  Http1Exchange(QAbstractSocket *socket, QByteArray request, std::chrono::milliseconds timeout,
                RequestDeadline deadline, Http1ReplyReader::Limits limits,
                Http1ReplyReader::Body body);
  ~Http1Exchange() override;

  void start(const Target &target);

  bool isFinished() const { return finished_; }
  // After `finished`: the reply, or none and the failure's text.
  const std::optional<RawHttpResponse> &response() const { return response_; }
  const std::string &failure() const { return failure_; }
  // After `finished`: true when the connection closed after the request went out and before any
  // byte of the reply came.
  bool closedUnanswered() const { return closedUnanswered_; }
  // After a reply that leaves the connection able to carry another request: the socket, no
  // longer the exchange's child. Otherwise null (the socket closes with the exchange).
  QAbstractSocket *takeReusableSocket();

signals:
  void finished();

private:
  void connected();
  void sendRequest();
  void readReply();
  void closed();
  void socketError(QAbstractSocket::SocketError error);
  void succeed();
  void fail(std::string failure);
  void finish();
  void progressed();

  QAbstractSocket *socket_;
  QByteArray request_;
  std::chrono::milliseconds timeout_;
  Http1ReplyReader reader_;
  QTimer idle_;
  QTimer deadline_;
  bool sent_ = false;
  bool finished_ = false;
  bool closedUnanswered_ = false;
  std::optional<RawHttpResponse> response_;
  std::string failure_;
};

} // namespace platform
