#pragma once

#include "lorvo_server/http_types.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace lorvo_server {

class Http1ConnectionPool;

struct HttpClientOptions {
  // A request fails when no byte moves for this long (connecting included).
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

// Sends HttpRequests. Any reply with an HTTP status is handed back, error statuses included; a
// request without one (refused or dropped connection, time-out, invalid address, malformed
// reply) fails with NetworkError. A request that is not idempotent (POST, PATCH) reaches the
// server at most once: a connection closed before the reply fails it with NetworkError instead
// of sending it again, and it follows no redirect (the 3xx reply is handed back). Such requests
// go over HTTP/1.1 connections of our own, with the head and the body in one write
// (Http1ConnectionPool); the others go through Qt Network and follow redirects only within their
// own origin; a redirect elsewhere fails the request, so no token or password reaches a host the
// caller did not address.
// Copies share their connection pools. Main thread only; a pending request keeps its pool alive.
class HttpClient {
public:
  explicit HttpClient(HttpClientOptions options = {});

  QCoro::Task<RawHttpResponse> send(HttpRequest request) const;

  const HttpClientOptions &options() const { return options_; }

private:
  HttpClientOptions options_;
  std::shared_ptr<QNetworkAccessManager> network_;
  std::shared_ptr<Http1ConnectionPool> sendOnce_;
};

} // namespace lorvo_server
