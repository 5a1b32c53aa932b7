/*
 * Builds HTTP/1.1 request bytes and sends them over connections pooled per scheme, host and port.
 * `send` takes the newest usable idle socket for the origin, or makes a new one, runs one
 * Http1Exchange on it and awaits its `finished` signal. Afterwards, a socket the exchange calls
 * reusable goes back to the pool with a lifetime deadline. A reused connection that closed before
 * any reply byte came is sent again on a fresh connection, at most once, when the caller passes
 * `Resend::onStaleConnection`. Idle sockets are children of the pool, and any that disconnects,
 * errors or receives data while waiting is dropped.
 */
#include "platform/network/http1_connection_pool.h"
#include "platform/network/delete_later.h"
#include "http_token.h"

#include "http1_exchange.h"

#include <QCoroSignal>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Names the request writes itself or that govern its framing; caller fields with these names, in
// any case, are left out.
bool isFieldOfTheConnection(const QByteArray &name) {
  for (const char *own : {"host", "content-length", "transfer-encoding", "connection"}) {
    if (name.compare(own, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

// For https, the TLS handshake offers only http/1.1 as the next protocol.
QAbstractSocket *newSocket(bool encrypted) {
  if (!encrypted) {
    return new QTcpSocket;
  }
  auto *socket = new QSslSocket;
  QSslConfiguration configuration = socket->sslConfiguration();
  configuration.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
  socket->setSslConfiguration(configuration);
  return socket;
}

} // namespace

QByteArray http1RequestBytes(const QUrl &url, const HttpRequest &request) {
  QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) {
    target = "/";
  }
  if (url.hasQuery()) {
    target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  }
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (host.contains(':')) {
    host = '[' + host + ']';
  }
  if (url.port() != -1) {
    host += ':' + QByteArray::number(url.port());
  }
  const QByteArray &body = request.body ? *request.body : QByteArray();
  QByteArray bytes;
  bytes.reserve(512 + body.size());
  bytes += request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  // Throws before any byte exists: a name of non-token characters, or a value with CR, LF or NUL,
  // could otherwise split the head into extra lines.
  for (const auto &[name, value] : request.headers.fields()) {
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar) ||
        value.contains('\r') || value.contains('\n') || value.contains('\0')) {
      throw NetworkError("Invalid request header");
    }
    if (!isFieldOfTheConnection(name)) {
      bytes += name + ": " + value + "\r\n";
    }
  }
  bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  bytes += body;
  return bytes;
}

QCoro::Task<RawHttpResponse>
Http1ConnectionPool::send(std::shared_ptr<Http1ConnectionPool> pool, QUrl url, HttpRequest request,
                          std::chrono::milliseconds timeout, RequestDeadline deadline,
                          Http1ReplyReader::Limits limits, Resend resend) {
  const bool encrypted = url.scheme() == QLatin1String("https");
  const Http1Exchange::Target target{
      url.host(), static_cast<quint16>(url.port(encrypted ? 443 : 80)), encrypted};
  const QString origin = url.scheme() + QStringLiteral("://") + target.host + QLatin1Char(':') +
                         QString::number(target.port);
  const QByteArray bytes = http1RequestBytes(url, request);
  // HEAD replies carry no body whatever their Content-Length says, so the reader must not wait for
  // one.
  const auto body =
      request.method == "HEAD" ? Http1ReplyReader::Body::none : Http1ReplyReader::Body::asFramed;
  bool resending = false;
  for (;;) {
    // A request sent again goes out on a new connection.
    QAbstractSocket *socket = resending ? nullptr : pool->takeIdle(origin);
    const bool reused = socket != nullptr;
    if (!socket) {
      socket = newSocket(encrypted);
    }
    std::unique_ptr<Http1Exchange, DeleteLater> exchange(
        new Http1Exchange(socket, bytes, timeout, deadline, limits, body));
    exchange->start(target);
    // If `start` already failed, for example on a short write to a reused socket, the outcome is
    // read without suspending.
    if (!exchange->isFinished()) {
      auto done = qCoro(exchange.get(), &Http1Exchange::finished);
      co_await std::move(done);
    }
    // Runs on every outcome, but a failed exchange yields no socket.
    if (QAbstractSocket *kept = exchange->takeReusableSocket()) {
      pool->keepIdle(origin, kept);
    }
    if (exchange->response()) {
      RawHttpResponse response = *exchange->response();
      co_return response;
    }
    // Only a pooled connection closed before any reply byte is retried, which is the case of a
    // server closing it just as it was reused; the retry uses a new socket, so a second failure
    // throws.
    if (!(reused && resend == Resend::onStaleConnection && exchange->closedUnanswered())) {
      throw NetworkError(exchange->failure());
    }
    resending = true;
  }
}

// Counts expired sockets too; they are removed only by `takeIdle` or `drop`.
std::size_t Http1ConnectionPool::idleConnections(const QString &origin) const {
  const auto found = idle_.find(origin);
  return found == idle_.end() ? 0 : found->second.size();
}

// Newest first; each popped socket loses the pool's handlers so `drop` no longer fires for it.
// Expired, disconnected or unread-data sockets are closed and skipped, since unasked-for bytes
// would be read as the next reply.
QAbstractSocket *Http1ConnectionPool::takeIdle(const QString &origin) {
  const auto found = idle_.find(origin);
  if (found == idle_.end()) {
    return nullptr;
  }
  std::vector<Idle> &kept = found->second;
  while (!kept.empty()) {
    const Idle newest = kept.back();
    kept.pop_back();
    QObject::disconnect(newest.socket, nullptr, this, nullptr);
    if (!newest.expires.hasExpired() && newest.socket->state() == QAbstractSocket::ConnectedState &&
        newest.socket->bytesAvailable() == 0) {
      newest.socket->setParent(nullptr);
      return newest.socket;
    }
    newest.socket->abort();
    newest.socket->deleteLater();
  }
  return nullptr;
}

// Beyond `kMaxIdlePerOrigin` the socket is closed rather than kept; a kept one becomes the pool's
// child.
void Http1ConnectionPool::keepIdle(const QString &origin, QAbstractSocket *socket) {
  std::vector<Idle> &kept = idle_[origin];
  if (kept.size() >= kMaxIdlePerOrigin) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  socket->setParent(this);
  // A server closes idle connections when it likes, and sends nothing on them unasked.
  connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { drop(socket); });
  connect(socket, &QAbstractSocket::readyRead, this, [this, socket] { drop(socket); });
  connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { drop(socket); });
  kept.push_back(Idle{socket, QDeadlineTimer(kIdleLifetime)});
}

// `deleteLater` is needed because this runs inside one of the socket's own signals.
void Http1ConnectionPool::drop(QAbstractSocket *socket) {
  for (auto &[origin, kept] : idle_) {
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [socket](const Idle &idle) { return idle.socket == socket; });
    if (found != kept.end()) {
      kept.erase(found);
      QObject::disconnect(socket, nullptr, this, nullptr);
      socket->abort();
      socket->deleteLater();
      return;
    }
  }
}

} // namespace platform
