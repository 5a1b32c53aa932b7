#pragma once

// Request and response bodies of the authentication service. Replies are read with `fromJson`
// (ModelFormatError for a missing key or another JSON type); bodies are written in their
// documented key order. Bodies that hold a password have no text form, so that none is printed.

#include "lorvo_server/date_time.h"
#include "lorvo_server/json_fields.h"
#include "lorvo_server/lorvo_backend_models.h"

#include <optional>
#include <string>
#include <string_view>

namespace zorpa_auth {

using lorvo_server::DateTime;
using lorvo_server::Json;
using lorvo_server::ParsedJson;

// The user record of this service: read and written like the backend's.
struct AuthUser : lorvo_server::AuthUser {
  static AuthUser fromJson(const ParsedJson &json) {
    return AuthUser{lorvo_server::AuthUser::fromJson(json)};
  }
  bool operator==(const AuthUser &) const = default;
};

struct V1UserSignInEmailPost_RequestBody {
  std::string email;
  std::string password;
  Json toJson() const;
};

struct V1UserSignUpEmailPost_RequestBody {
  std::string name;
  std::string email;
  std::string password;
  Json toJson() const;
};

struct V1UserRequestPasswordResetPost_RequestBody {
  std::string email;
  Json toJson() const;
};

// The reply of a sign-in or sign-up: the new session and its user, all keys required.
template <typename Self> struct SessionReply {
  std::string sessionId;
  std::string token;
  DateTime expiresAt{DateTime::Microseconds{}};
  AuthUser user;

  static Self fromJson(const ParsedJson &json);
  // {"session_id", "token", "expires_at", "user"} in this order, the time as ISO-8601 text.
  Json toJson() const;
  bool operator==(const SessionReply &) const = default;
};

struct V1UserSignInEmailPost_Response : SessionReply<V1UserSignInEmailPost_Response> {
  static constexpr std::string_view typeName = "V1UserSignInEmailPost$Response";
};

struct V1UserSignUpEmailPost_Response : SessionReply<V1UserSignUpEmailPost_Response> {
  static constexpr std::string_view typeName = "V1UserSignUpEmailPost$Response";
};

struct V1UserRefreshSessionPost_Response {
  static constexpr std::string_view typeName = "V1UserRefreshSessionPost$Response";

  // Absent when the reply has no "expires_at" or null.
  std::optional<DateTime> expiresAt;

  static V1UserRefreshSessionPost_Response fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const V1UserRefreshSessionPost_Response &) const = default;
};

template <typename Self> Self SessionReply<Self>::fromJson(const ParsedJson &json) {
  using namespace lorvo_server::json_fields;
  requireObject(json, Self::typeName);
  Self reply;
  reply.sessionId = requireString(json, "session_id", Self::typeName);
  reply.token = requireString(json, "token", Self::typeName);
  reply.expiresAt = requireDateTime(json, "expires_at", Self::typeName);
  reply.user = AuthUser::fromJson(requireObjectField(json, "user", Self::typeName));
  return reply;
}

template <typename Self> Json SessionReply<Self>::toJson() const {
  Json json = Json::object();
  json["session_id"] = sessionId;
  json["token"] = token;
  json["expires_at"] = expiresAt.toIso8601();
  json["user"] = user.toJson();
  return json;
}

} // namespace zorpa_auth
