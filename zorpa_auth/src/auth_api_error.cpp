/*
 * Turns a raw error reply of the authentication service into an AuthApiError, and formats one for
 * log lines.
 */
#include "zorpa_auth/auth_api_error.h"

#include "lorvo_server/json_fields.h"

namespace zorpa_auth {

// Only {"error":{"code":"X","message":"m"}}, with both values strings, gives code "X" and message
// "m"; any other text, including a non-object or a numeric code, gives kUnknownErrorCode with the
// whole reply text as the message.
AuthApiError AuthApiError::parse(std::string_view text) {
  const lorvo_server::ParsedJson json = lorvo_server::ParsedJson::parse(text, nullptr, false);
  if (json.is_object()) {
    const auto error = json.find("error");
    if (error != json.end() && error->is_object()) {
      const auto code = error->find("code");
      const auto message = error->find("message");
      if (code != error->end() && code->is_string() && message != error->end() &&
          message->is_string()) {
        return AuthApiError{code->get<std::string>(), message->get<std::string>()};
      }
    }
  }
  return AuthApiError{kUnknownErrorCode, std::string(text)};
}

std::string AuthApiError::toString() const {
  return "AuthApiError(errorCode: " + errorCode + ", message: " + message + ")";
}

} // namespace zorpa_auth
