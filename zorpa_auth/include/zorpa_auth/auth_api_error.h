#pragma once

#include <string>
#include <string_view>

namespace zorpa_auth {

// The error of a failed call to the authentication service, read from its body
// {"error": {"code": "...", "message": "..."}}. Immutable.
struct AuthApiError {
  static constexpr const char *kUnknownErrorCode = "UNKNOWN_ERROR";

  std::string errorCode;
  std::string message;

  // Reads an error body. Any text that is not such a body (empty, not JSON, no "error" object, a
  // missing or non-string field) gives the code "UNKNOWN_ERROR" with the whole text as message.
  static AuthApiError parse(std::string_view text);

  // "AuthApiError(errorCode: <code>, message: <message>)".
  std::string toString() const;
  bool operator==(const AuthApiError &) const = default;
};

} // namespace zorpa_auth
