#pragma once

#include "runtime/bounded_connections.h"

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace zorpa_auth::detail {

// What one listener lets a peer cost: a request head of at most `maxHeadBytes`, no body, at most
// `maxConnections` open at once (one more closes the oldest, so that connections held open by
// other programs cannot keep the browser out), and `headTimeout` on the application clock from a
// connection's opening to its complete head and, after the answer, to its closing.
struct ListenerLimits {
  qsizetype maxHeadBytes;
  int maxConnections;
  std::chrono::milliseconds headTimeout;
};

// A small HTTP/1.x server on 127.0.0.1 for requests from the local browser: one request per
// connection, a bounded head and no body. It answers what it refuses itself (400, 405, 413,
// 431) and hands each acceptable GET to the handler, which answers with `writeReply`.
// Main thread only. Closing it drops the connections that are still being read; those already
// answered finish sending their answer, and go with the listener.
class LoopbackHttpListener : public QObject {
public:
  // The request's target as an address on this listener, and the connection to answer on.
  using Handler = std::function<void(const QUrl &target, QTcpSocket *socket)>;

  LoopbackHttpListener(ListenerLimits limits, Handler handler);
  ~LoopbackHttpListener() override;
  LoopbackHttpListener(const LoopbackHttpListener &) = delete;
  LoopbackHttpListener &operator=(const LoopbackHttpListener &) = delete;

  // Listens on a port chosen by the system; returns it, or 0 when it cannot listen.
  quint16 listen();
  // The numeric address it listens on.
  QString address() const;
  // Stops listening and drops the connections not yet answered.
  void close();
  int openConnections() const { return static_cast<int>(connections_.size()); }

private:
  struct Connection {
    QByteArray buffer;
    bool answered = false;
  };

  void accept();
  void read(QTcpSocket *socket);
  void drop(QTcpSocket *socket);

  ListenerLimits limits_;
  Handler handler_;
  QTcpServer server_;
  runtime::BoundedConnections bound_;
  std::map<QTcpSocket *, Connection> connections_;
};

// Answers one request and closes its connection. The bytes are handed to the system at once,
// so that closing the port right afterwards does not lose the page.
void writeReply(QTcpSocket *socket, int status, const char *contentType, const QByteArray &body,
                const QByteArray &extraHeaders = {});

} // namespace zorpa_auth::detail
