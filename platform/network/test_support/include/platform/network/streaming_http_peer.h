#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform::test {

// A hostile HTTP server on 127.0.0.1 for the bounds of the clients: it answers every request
// (once its head has arrived; a body is read and dropped) with a 200 head and a body that never
// ends, or with a head that never ends. It writes only as fast as the connection takes the bytes, so what it counts as sent is
// what really left for the client.
class StreamingHttpPeer {
public:
  enum class Body {
    // Chunks of 64 KiB without end.
    chunked,
    // No length at all: the body would run to the close of the connection.
    unframed,
    // One byte in a chunk of its own every few milliseconds: never idle, never done.
    trickling,
    // A status line and then header fields without end, 64 KiB of them at a time.
    endlessHead,
  };

  static constexpr qint64 kPieceBytes = 64 * 1024;
  static constexpr qint64 kQueuedBytes = 1024 * 1024;
  // What the two socket buffers of a loopback connection may hold at most (both grown to their
  // largest): a client that stops at its bound has taken no more than the bound and this.
  static constexpr qint64 kConnectionBufferBytes = 48 * 1024 * 1024;

  explicit StreamingHttpPeer(Body body) : body_(body) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
      while (QTcpSocket *socket = server_.nextPendingConnection()) {
        serve(socket);
      }
    });
  }

  QUrl url(const QString &path = QStringLiteral("/stream")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  // Requests whose head arrived.
  int requests() const { return requests_; }
  // Bytes of reply the connections took, heads included.
  qint64 bytesSent() const { return bytesSent_; }
  // Connections that the client closed.
  int closedConnections() const { return closed_; }

private:
  void serve(QTcpSocket *socket) {
    auto head = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
      const QByteArray bytes = socket->readAll();
      if (head->endsWith("\r\n\r\n")) {
        return; // the rest of a request body
      }
      *head += bytes;
      if (head->contains("\r\n\r\n")) {
        head->resize(head->indexOf("\r\n\r\n") + 4);
        ++requests_;
        answer(socket);
      }
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 written) {
      bytesSent_ += written;
      if (body_ != Body::trickling) {
        writeMore(socket);
      }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      ++closed_;
      socket->deleteLater();
    });
  }

  void answer(QTcpSocket *socket) {
    if (body_ == Body::endlessHead) {
      socket->write("HTTP/1.1 200 OK\r\n");
      writeMore(socket);
      return;
    }
    socket->write(body_ == Body::unframed
                      ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                   "Connection: close\r\n\r\n")
                      : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                   "Transfer-Encoding: chunked\r\n\r\n"));
    if (body_ != Body::trickling) {
      writeMore(socket);
      return;
    }
    auto *trickle = new QTimer(socket);
    QObject::connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("1\r\nx\r\n"); });
    trickle->start(20);
  }

  // Keeps up to kQueuedBytes waiting in the socket, so that the client's reads, not the hand-offs
  // between this server and the client on a loaded machine, set the pace.
  void writeMore(QTcpSocket *socket) {
    static const QByteArray piece(kPieceBytes, 'x');
    static const QByteArray chunk = QByteArray::number(kPieceBytes, 16) + "\r\n" + piece + "\r\n";
    // Fields of 64 bytes each: "X-Field: " and 53 letters, then the line's end.
    static const QByteArray fields =
        ("X-Field: " + QByteArray(53, 'x') + "\r\n").repeated(kPieceBytes / 64);
    const QByteArray &next =
        body_ == Body::endlessHead ? fields : body_ == Body::chunked ? chunk : piece;
    while (socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < kQueuedBytes) {
      socket->write(next);
    }
  }

  Body body_;
  QTcpServer server_;
  int requests_ = 0;
  qint64 bytesSent_ = 0;
  int closed_ = 0;
};

} // namespace platform::test
