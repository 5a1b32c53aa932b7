/*
 * Encodes an AuthSession as the JSON text the session store keeps, decodes that text back, and
 * judges expiry against the application clock.
 */
#include "zorpa_auth/auth_session.h"

#include "lorvo_server/json_fields.h"

#include "runtime/clock.h"

namespace zorpa_auth {

namespace {
constexpr const char *kModel = "AuthSession";
}

// The reference time is the wall time of runtime::Clock::current(), converted to a DateTime for
// isExpiredAt.
bool AuthSession::isExpired() const {
  return isExpiredAt(DateTime::fromSystemTime(runtime::Clock::current().wallNow()));
}

std::string AuthSession::encode() const {
  lorvo_server::Json json = lorvo_server::Json::object();
  json["id"] = id;
  json["token"] = token;
  json["expires_at"] = expiresAt.toIso8601();
  return json.dump();
}

// All three fields are required: a missing or mistyped id, token or expires_at raises instead of
// giving a partial session.
AuthSession AuthSession::decode(const std::string &text) {
  using namespace lorvo_server::json_fields;
  const lorvo_server::ParsedJson json = parse(text);
  requireObject(json, kModel);
  return AuthSession{requireString(json, "id", kModel), requireString(json, "token", kModel),
                     requireDateTime(json, "expires_at", kModel)};
}

// The token is left out, so this text can go into log lines.
std::string AuthSession::toString() const {
  return "AuthSession(id: " + id + ", expiresAt: " + expiresAt.toString() + ")";
}

} // namespace zorpa_auth
