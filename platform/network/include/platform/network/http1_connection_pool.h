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

// Sends the requests that must reach the server at most once (every POST) over HTTP/1.1
// connections of our own. Qt's HTTP stack writes a request's head by itself before the body;
// on a kept-alive connection the rest of a body then waits for the server's delayed
// acknowledgement of that small first segment (Nagle's algorithm, about 40 ms on Linux). Here the
// head and the body go out in one write, with Nagle's algorithm off (Http1Exchange). A request is
// never sent again and follows no redirect: its reply, 3xx included, is handed back.
//
// A connection whose reply was complete and framed is kept for the next request to the same
// origin: at most kMaxIdlePerOrigin of them, each for kIdleLifetime, dropped at once when the
// server closes it. Main thread only.
class Http1ConnectionPool : public QObject {
public:
  static constexpr std::size_t kMaxIdlePerOrigin = 4;
  static constexpr std::chrono::seconds kIdleLifetime{120};

  // `url` is a valid absolute http or https address. Fails with NetworkError: refused or dropped
  // connection, TLS failure, time-out (no byte moved for `timeout`, or not finished within
  // `deadline`), malformed reply or one over `limits`, a header that cannot be sent.
  static QCoro::Task<RawHttpResponse> send(std::shared_ptr<Http1ConnectionPool> pool, QUrl url,
                                           HttpRequest request, std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds deadline,
                                           Http1ReplyReader::Limits limits = {});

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
