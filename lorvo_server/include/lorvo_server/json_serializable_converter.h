#pragma once

#include "lorvo_server/custom_json_decoder.h"
#include "lorvo_server/date_time.h"
#include "lorvo_server/http_types.h"

#include <string>
#include <type_traits>

namespace lorvo_server {

// Request and response conversion shared by the JSON clients.
class JsonSerializableConverter {
public:
  // A request with a body gets "content-type: application/json" unless it has a content type.
  static HttpRequest convertRequest(HttpRequest request);

  // Builds the typed response of `raw`. Any status outside 2xx: no body, the raw text as
  // `error`. A 2xx with empty text: no body. Else the body by T: text unchanged, a date-time
  // from the text without its double quotes, anything else decoded as JSON by `decoder`.
  // Throws ModelFormatError (or the decoder's error) when a 2xx text does not fit T.
  template <typename T>
  static Response<T> convertResponse(const RawHttpResponse &raw, const CustomJsonDecoder &decoder) {
    Response<T> response;
    response.statusCode = raw.statusCode;
    response.reasonPhrase = raw.reasonPhrase;
    response.headers = raw.headers;
    if (!response.isSuccessful()) {
      response.error = raw.body.toStdString();
      return response;
    }
    if (raw.body.isEmpty()) {
      return response;
    }
    const std::string text = raw.body.toStdString();
    if constexpr (std::is_same_v<T, std::string>) {
      response.body = text;
    } else if constexpr (std::is_same_v<T, DateTime>) {
      std::string unquoted;
      for (char c : text) {
        if (c != '"') {
          unquoted += c;
        }
      }
      const auto parsed = DateTime::tryParseIso8601(unquoted);
      if (!parsed) {
        throw ModelFormatError("Expected an ISO-8601 date-time in the reply");
      }
      response.body = *parsed;
    } else {
      response.body = decoder.decode<T>(json_fields::parse(text));
    }
    return response;
  }
};

} // namespace lorvo_server
