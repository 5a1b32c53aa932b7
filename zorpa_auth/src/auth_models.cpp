/*
 * Builds the JSON bodies of the sign-in, sign-up and password-reset requests, and reads and writes
 * the reply to a session refresh.
 */
#include "zorpa_auth/auth_models.h"

namespace zorpa_auth {

Json V1UserSignInEmailPost_RequestBody::toJson() const {
  Json json = Json::object();
  json["email"] = email;
  json["password"] = password;
  return json;
}

Json V1UserSignUpEmailPost_RequestBody::toJson() const {
  Json json = Json::object();
  json["name"] = name;
  json["email"] = email;
  json["password"] = password;
  return json;
}

Json V1UserRequestPasswordResetPost_RequestBody::toJson() const {
  Json json = Json::object();
  json["email"] = email;
  return json;
}

// A reply that is not an object is refused by requireObject; "expires_at" may be absent, which
// gives an empty expiresAt.
V1UserRefreshSessionPost_Response
V1UserRefreshSessionPost_Response::fromJson(const ParsedJson &json) {
  lorvo_server::json_fields::requireObject(json, typeName);
  return {lorvo_server::json_fields::optionalDateTime(json, "expires_at", typeName)};
}

Json V1UserRefreshSessionPost_Response::toJson() const {
  Json json = Json::object();
  // An empty expiresAt leaves the key out, so a reply read without "expires_at" is written back
  // without it.
  if (expiresAt) {
    json["expires_at"] = expiresAt->toIso8601();
  }
  return json;
}

} // namespace zorpa_auth
