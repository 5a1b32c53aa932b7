#pragma once

#include "platform/network/http1_reply_reader.h"
#include "platform/network/http_types.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

class QAbstractSocket;

namespace platform {

// The total deadline of a request: how long it may take in all (what its failure says), and when
// that is over. A request sent again (a redirect, a resend) keeps the deadline of the first one.
struct RequestDeadline {
  // Starts now.
  RequestDeadline(std::chrono::milliseconds total) : total(total), ends(total) {}

  std::chrono::milliseconds total;
  QDeadlineTimer ends;
};

// Sends requests over HTTP/1.1 connections of our own. Qt's HTTP stack writes a request's head by
// itself before the body; on a kept-alive connection the rest of a body then waits for the
// server's delayed acknowledgement of that small first segment (Nagle's algorithm, about 40 ms on
// Linux). Here the head and the body go out in one write, with Nagle's algorithm off
// (Http1Exchange). The head and the body of every reply are read as they arrive within `limits`.
// A request follows no redirect here (see sendFollowingRedirects): its reply, 3xx included, is
// handed back.
//
// A request is sent at most once, unless the caller allows `Resend::onStaleConnection` (for an
// idempotent request only): then, when a kept-alive connection closes after the request went out
// and before any byte of reply came (the server had just dropped it), the request is sent once
// more on a new connection.
//
// A connection whose reply was complete and framed is kept for the next request to the same
// origin: at most kMaxIdlePerOrigin of them, each for kIdleLifetime, dropped at once when the
// server closes it. No cookie is kept. Main thread only.
class Http1ConnectionPool : public QObject {
public:
  static constexpr std::size_t kMaxIdlePerOrigin = 4;
  static constexpr std::chrono::seconds kIdleLifetime{120};

  enum class Resend { never, onStaleConnection };

  // `url` is a valid absolute http or https address. Fails with NetworkError: refused or dropped
  // connection, TLS failure, time-out (no byte moved for `timeout`, or not finished by
  // `deadline`), malformed reply or one over `limits`, a header that cannot be sent.
  static QCoro::Task<RawHttpResponse> send(std::shared_ptr<Http1ConnectionPool> pool, QUrl url,
                                           HttpRequest request, std::chrono::milliseconds timeout,
                                           RequestDeadline deadline,
                                           Http1ReplyReader::Limits limits = {},
                                           Resend resend = Resend::never);

  // Connections kept for `origin` ("scheme://host:port") now.
  std::size_t idleConnections(const QString &origin) const;

private:
  struct Idle {
    QAbstractSocket *socket;
    QDeadlineTimer expires;
  };

  QAbstractSocket *takeIdle(const QString &origin);
  void keepIdle(const QString &origin, QAbstractSocket *socket);
  void drop(QAbstractSocket *socket);

  std::map<QString, std::vector<Idle>> idle_;
};

// The bytes of `request` as HTTP/1.1 to `url`: request line, Host, the request's fields (any Host,
// Content-Length, Transfer-Encoding or Connection of its own left out), Content-Length, the body.
// A field name that is not a token, or a value with a line break or NUL, fails with NetworkError.
QByteArray http1RequestBytes(const QUrl &url, const HttpRequest &request);

} // namespace platform
