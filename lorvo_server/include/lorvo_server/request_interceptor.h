#pragma once

#include "lorvo_server/http_types.h"

#include <QCoroTask>

#include <optional>

namespace lorvo_server {

// Sees every request of a client before it is sent and returns the request to send (changed or
// not). A failure raised here fails the call.
class RequestInterceptor {
public:
  virtual ~RequestInterceptor() = default;
  virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request) = 0;
  // Called when `sent` (the request as the interceptors returned it) got 401. Returns the request
  // to send once more, or none to hand the 401 back; a client sends a request again at most
  // once, so a second 401 is handed back. By default none.
  virtual QCoro::Task<std::optional<HttpRequest>> onUnauthorized(HttpRequest sent);
};

} // namespace lorvo_server
