#pragma once

#include "lorvo_server/http_types.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace platform {
class Http1ConnectionPool;
}

namespace lorvo_server {

struct HttpClientOptions {
  // A request fails when no byte moves for this long (connecting included).
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // Besides, a request fails when it has not finished this long after it was sent, however
  // steadily its bytes keep moving...
  std::chrono::milliseconds deadline{std::chrono::seconds(60)};
  // ...plus one second for every this many bytes of its body, so that the upload of a long
  // recording over a slow line still ends (8 KiB/s, 64 kbit/s, is below what the recordings take
  // to play; it leaves time for the transcription too).
  qint64 bodyBytesPerExtraSecond = 8 * 1024;

  // The deadline of a request whose body has `bodyBytes`.
  std::chrono::milliseconds deadlineFor(qint64 bodyBytes) const;
};

// Sends HttpRequests over HTTP/1.1 connections of our own (Http1ConnectionPool), kept alive
// between requests to one origin; no cookie is kept. Any reply with an HTTP status is handed
// back, error statuses included; a request without one (refused or dropped connection, time-out,
// deadline passed, invalid address, malformed reply, a reply head over 64 KiB or body over
// 16 MiB, a redirect that is not followed, too many redirects) fails with NetworkError. Replies
// are read as they arrive, so no reply holds more than its bound in memory.
// An idempotent request (GET, PUT, DELETE...) follows redirects only within its own origin; a
// redirect elsewhere fails it, so no token or password reaches a host the caller did not
// address. It is sent again once when a kept-alive connection closes before any byte of reply.
// A request that is not idempotent (POST, PATCH) reaches the server at most once: a connection
// closed before the reply fails it with NetworkError instead of sending it again, and it follows
// no redirect (the 3xx reply is handed back).
// Copies share their connection pool. Main thread only; a pending request keeps its pool alive.
class HttpClient {
public:
  explicit HttpClient(HttpClientOptions options = {});

  QCoro::Task<RawHttpResponse> send(HttpRequest request) const;

  const HttpClientOptions &options() const { return options_; }

private:
  HttpClientOptions options_;
  std::shared_ptr<platform::Http1ConnectionPool> connections_;
};

} // namespace lorvo_server
