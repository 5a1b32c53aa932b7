#pragma once

#include "lorvo_server/http_types.h"

#include <QCoroTask>

namespace lorvo_server {

// Sees every request of a client before it is sent and returns the request to send (changed or
// not). A failure raised here fails the call.
class RequestInterceptor {
public:
  virtual ~RequestInterceptor() = default;
  virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request) = 0;
};

} // namespace lorvo_server
