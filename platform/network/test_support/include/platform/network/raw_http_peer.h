#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>
#include <vector>

namespace platform::test {

// An HTTP peer on 127.0.0.1 written on a bare socket, for replies a real server would not send.
// It reads each request whole (head and Content-Length body) and answers the n-th request with
// the n-th raw reply, on the same kept-alive connection; an empty reply, or a request past the
// list, closes the connection without a byte of reply. With a TLS configuration it speaks
// https. It can also close each connection right after its reply, and answer as soon as a head is
// in, before the body.
class RawHttpPeer {
public:
  static constexpr const char *kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

  explicit RawHttpPeer(std::vector<QByteArray> replies = {},
                       std::optional<QSslConfiguration> tls = std::nullopt)
      : replies_(std::move(replies)) {
    if (tls) {
      auto server = std::make_unique<QSslServer>();
      server->setSslConfiguration(*tls);
      server_ = std::move(server);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    server_->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
      while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++connections_;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket, buffer] { read(socket, *buffer); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  std::string baseUrl() const {
    return std::string(dynamic_cast<QSslServer *>(server_.get()) ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(server_->serverPort());
  }
  QString url(const QString &path = "/endpoint") const {
    return QString::fromStdString(baseUrl()) + path;
  }
  enum class AfterReply { keepOpen, close };
  void setAfterReply(AfterReply afterReply) { afterReply_ = afterReply; }
  // Answers on the head and closes, leaving the body unread (as a server that refuses an upload).
  void setAnswersBeforeBody(bool answers) { answersBeforeBody_ = answers; }

  // Sets the reply to the `index`-th request (for a reply that names the peer's own address).
  void setReply(std::size_t index, QByteArray reply) { replies_.at(index) = std::move(reply); }
  // The heads of the requests received so far, request line first.
  const std::vector<QByteArray> &requests() const { return requests_; }
  // The bodies of those requests.
  const std::vector<QByteArray> &bodies() const { return bodies_; }
  // Connections accepted so far (for https: whose handshake succeeded).
  int connections() const { return connections_; }

private:
  void read(QTcpSocket *socket, QByteArray &buffer) {
    buffer += socket->readAll();
    for (;;) {
      const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
      if (headEnd < 0) {
        return;
      }
      const QByteArray head = buffer.left(headEnd);
      qsizetype length = 0;
      for (const QByteArray &line : head.split('\n')) {
        if (line.trimmed().toLower().startsWith("content-length:")) {
          length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
      }
      if (answersBeforeBody_) {
        requests_.push_back(head);
        bodies_.push_back(buffer.mid(headEnd + 4));
        socket->write(replies_.at(requests_.size() - 1));
        socket->disconnectFromHost();
        buffer.clear();
        return;
      }
      if (buffer.size() < headEnd + 4 + length) {
        return;
      }
      bodies_.push_back(buffer.mid(headEnd + 4, length));
      buffer.remove(0, headEnd + 4 + length);
      requests_.push_back(head);
      const std::size_t index = requests_.size() - 1;
      if (index >= replies_.size() || replies_[index].isEmpty()) {
        socket->disconnectFromHost();
        return;
      }
      socket->write(replies_[index]);
      if (afterReply_ == AfterReply::close) {
        socket->disconnectFromHost();
        return;
      }
    }
  }

  std::unique_ptr<QTcpServer> server_;
  std::vector<QByteArray> replies_;
  std::vector<QByteArray> requests_;
  std::vector<QByteArray> bodies_;
  int connections_ = 0;
  AfterReply afterReply_ = AfterReply::keepOpen;
  bool answersBeforeBody_ = false;
};

} // namespace platform::test
