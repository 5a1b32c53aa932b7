#pragma once

#include "lorvo_server/date_time.h"
#include "lorvo_server/json_fields.h"

#include <string>

namespace zorpa_auth {

using lorvo_server::DateTime;

// A signed-in user's session at the service: its id, the bearer token and when it expires.
// Immutable. Its text form never holds the token.
struct AuthSession {
  std::string id;
  std::string token;
  DateTime expiresAt{DateTime::Microseconds{}};

  // True when the expiry lies before the current time of the application clock.
  bool isExpired() const;
  bool isExpiredAt(const DateTime &now) const { return expiresAt.isBefore(now); }

  // {"id", "token", "expires_at"} in this order, the expiry as ISO-8601 text.
  std::string encode() const;
  // Reads the text of encode(). Throws lorvo_server::ModelFormatError unless it is a JSON object
  // whose "id", "token" and "expires_at" are strings, the last one an ISO-8601 date-time.
  static AuthSession decode(const std::string &text);

  // "AuthSession(id: <id>, expiresAt: <expiry>)".
  std::string toString() const;
  bool operator==(const AuthSession &) const = default;
};

} // namespace zorpa_auth
