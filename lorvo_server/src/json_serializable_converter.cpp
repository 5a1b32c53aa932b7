/*
 * Fills in the JSON content type for requests that carry a body, keeping any explicit one.
 */
#include "lorvo_server/json_serializable_converter.h"

namespace lorvo_server {

HttpRequest JsonSerializableConverter::convertRequest(HttpRequest request) {
  if (request.body && !request.headers.contains("content-type")) {
    request.headers.add("content-type", "application/json");
  }
  return request;
}

} // namespace lorvo_server
