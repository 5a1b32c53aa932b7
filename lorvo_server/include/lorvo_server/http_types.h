#pragma once

#include "platform/network/http_types.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace lorvo_server {

// The request layer sends and receives the network layer's own requests and replies. Its
// interceptors receive and return an HttpRequest whose address is the client's base address
// followed by the endpoint's path.
using platform::HttpHeaders;
using platform::HttpRequest;
using platform::NetworkError;
using platform::RawHttpResponse;

// The typed result of one call: the status and headers, and either the decoded body (2xx with a
// non-empty text) or the raw reply text as `error` (any other status).
template <typename T> struct Response {
  int statusCode = 0;
  QByteArray reasonPhrase;
  HttpHeaders headers;
  std::optional<T> body;
  std::optional<std::string> error;

  bool isSuccessful() const { return statusCode >= 200 && statusCode < 300; }
};

} // namespace lorvo_server
