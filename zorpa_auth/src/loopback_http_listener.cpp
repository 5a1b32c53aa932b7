/*
 * Serves loopback HTTP for the sign-on callback. accept registers each connection with the bound
 * and the map, read gathers its head up to the limit and refuses what it can, and only a
 * well-formed GET without a body reaches the handler, with its target as a full address. drop is
 * the one way an entry leaves: it erases it, releases it from the bound and aborts the socket.
 */
#include "loopback_http_listener.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <optional>
#include <vector>

namespace zorpa_auth::detail {

namespace {

constexpr const char *kText = "text/plain; charset=utf-8";

// Any status not listed here is labelled "Not Found", whatever its number.
QByteArray reasonOf(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 400:
    return "Bad Request";
  case 403:
    return "Forbidden";
  case 405:
    return "Method Not Allowed";
  case 413:
    return "Content Too Large";
  case 431:
    return "Request Header Fields Too Large";
  default:
    return "Not Found";
  }
}

struct RequestHead {
  QByteArray method;
  QByteArray target;
  bool hasBody = false;
};

// Reads "METHOD target HTTP/1.x" and the header lines; none when they are not well formed.
std::optional<RequestHead> parseHead(const QByteArray &head) {
  // Lines are split on LF and trimmed, so CRLF endings lose their CR; "GET /callback?state=x
  // HTTP/1.1" gives method GET and target "/callback?state=x", while a double space makes more
  // than three parts and is refused.
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") ||
      !requestLine[1].startsWith('/')) {
    return std::nullopt;
  }
  RequestHead parsed{requestLine[0], requestLine[1]};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    // A header line with no name before a colon refuses the whole head.
    if (colon <= 0) {
      return std::nullopt;
    }
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Any Transfer-Encoding, or a Content-Length other than the exact text "0", counts as a body;
    // "00" does too.
    if (name == "transfer-encoding" || (name == "content-length" && value != "0")) {
      parsed.hasBody = true;
    }
  }
  return parsed;
}

} // namespace

// Whatever connection the bound lets go is cleaned up through drop, like a disconnect.
LoopbackHttpListener::LoopbackHttpListener(ListenerLimits limits, Handler handler)
    : limits_(limits), handler_(std::move(handler)),
      bound_(limits.maxConnections, limits.headTimeout,
             [this](QObject *socket) { drop(static_cast<QTcpSocket *>(socket)); }) {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
}

LoopbackHttpListener::~LoopbackHttpListener() {
  close();
}

quint16 LoopbackHttpListener::listen() {
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    return 0;
  }
  return server_.serverPort();
}

QString LoopbackHttpListener::address() const {
  return server_.serverAddress().toString();
}

// Answered sockets stay so that their reply finishes sending; the others are gathered first
// because drop erases from connections_ while the loop walks it.
void LoopbackHttpListener::close() {
  server_.close();
  std::vector<QTcpSocket *> unanswered;
  for (const auto &[socket, connection] : connections_) {
    if (!connection.answered) {
      unanswered.push_back(socket);
    }
  }
  for (QTcpSocket *socket : unanswered) {
    drop(socket);
  }
}

void LoopbackHttpListener::accept() {
  // Drains every pending connection, since one signal may stand for several.
  while (QTcpSocket *socket = server_.nextPendingConnection()) {
    bound_.admit(socket);
    // operator[] creates the entry: an empty buffer, not answered.
    connections_[socket];
    QObject::connect(socket, &QTcpSocket::readyRead, &server_, [this, socket] { read(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, &server_, [this, socket] { drop(socket); });
  }
}

void LoopbackHttpListener::read(QTcpSocket *socket) {
  const auto it = connections_.find(socket);
  if (it == connections_.end()) {
    return;
  }
  Connection &connection = it->second;
  if (connection.answered) {
    // One request per connection: whatever follows is not read.
    socket->skip(socket->bytesAvailable());
    return;
  }
  // Never more than one byte past the limit is kept, whatever the peer sends.
  connection.buffer += socket->read(limits_.maxHeadBytes + 1 - connection.buffer.size());
  const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
  // With maxHeadBytes 8192, a head of 8192 bytes with its blank line (headEnd 8188) passes and one
  // of 8193 gets 431; a head still incomplete waits for more bytes until the buffer passes the
  // limit.
  if (headEnd < 0 || headEnd + 4 > limits_.maxHeadBytes) {
    if (connection.buffer.size() > limits_.maxHeadBytes) {
      connection.answered = true;
      writeReply(socket, 431, kText, "Request head too large");
    }
    return;
  }
  // Marked before parsing, so each path below answers exactly once and any later bytes are
  // skipped.
  connection.answered = true;
  const auto head = parseHead(connection.buffer.left(headEnd));
  connection.buffer.clear();
  if (!head) {
    writeReply(socket, 400, kText, "Bad Request");
    return;
  }
  if (head->hasBody) {
    writeReply(socket, 413, kText, "Requests carry no body");
    return;
  }
  if (head->method != "GET") {
    writeReply(socket, 405, kText, "Method Not Allowed", "Allow: GET\r\n");
    return;
  }
  const QUrl target = QUrl::fromEncoded("http://" + address().toUtf8() + ':' +
                                            QByteArray::number(server_.serverPort()) + head->target,
                                        QUrl::StrictMode);
  if (!target.isValid()) {
    writeReply(socket, 400, kText, "Bad Request");
    return;
  }
  // The handler answers on socket; the entry stays until the socket disconnects or the bound lets
  // it go.
  handler_(target, socket);
}

void LoopbackHttpListener::drop(QTcpSocket *socket) {
  const auto it = connections_.find(socket);
  if (it == connections_.end()) {
    return;
  }
  // Erased first: aborting emits `disconnected`, which comes back here.
  connections_.erase(it);
  bound_.forget(socket);
  // Disconnected before the abort, so that no slot of this listener runs read or drop again on a
  // socket about to be deleted.
  QObject::disconnect(socket, nullptr, &server_, nullptr);
  socket->abort();
  // deleteLater rather than delete, since drop can run inside one of the socket's own signals.
  socket->deleteLater();
}

// Content-Length and "Connection: close" end the reply with the connection, and no-store keeps the
// page out of caches; disconnectFromHost lets the written bytes go out before it closes.
void writeReply(QTcpSocket *socket, int status, const char *contentType, const QByteArray &body,
                const QByteArray &extraHeaders) {
  socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) +
                "\r\nContent-Type: " + contentType +
                "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
                "Connection: close\r\nCache-Control: no-store\r\n\r\n" + body);
  socket->flush();
  socket->disconnectFromHost();
}

} // namespace zorpa_auth::detail
