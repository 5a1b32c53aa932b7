#pragma once

#include "lorvo_server/http_types.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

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

// Sends HttpRequests through the network layer (platform::sendHttpRequest: libcurl, with the
// process's one connection cache, proxies from the environment); no cookie is kept. Any reply with
// an HTTP status is handed back, error statuses included; a request without one (refused or dropped
// connection, time-out, deadline passed, invalid address, malformed reply, a reply head over 64 KiB
// or body over 16 MiB, a redirect that is not followed, too many redirects) fails with
// NetworkError. Replies are read as they arrive, so no reply holds more than its bound in memory.
// An idempotent request (GET, PUT, DELETE...) follows redirects only within its own origin; a
// redirect elsewhere fails it, so no token or password reaches a host the caller did not
// address. A request that is not idempotent (POST, PATCH) follows no redirect (the 3xx reply is
// handed back), since following a 307/308 would send its body again. Any request is sent again
// once, and only when it went out on a reused kept-alive connection that closed before any byte
// of its reply; one on a new connection is never sent twice. Main thread only.
class HttpClient {
public:
  explicit HttpClient(HttpClientOptions options = {});

  QCoro::Task<RawHttpResponse> send(HttpRequest request) const;

  const HttpClientOptions &options() const { return options_; }

private:
  HttpClientOptions options_;
};

} // namespace lorvo_server
