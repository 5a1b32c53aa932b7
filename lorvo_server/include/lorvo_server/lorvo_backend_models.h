#pragma once

// Request and response bodies of the backend's JSON endpoints. Each model reads itself from a
// JSON object (`fromJson`, ModelFormatError when a required key is missing or of another type)
// and writes itself in its documented key order (`toJson`).

#include "lorvo_server/date_time.h"
#include "lorvo_server/json_fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lorvo_server {

// A signed-in user as the backend and the authentication service describe it.
struct AuthUser {
  static constexpr std::string_view typeName = "AuthUser";

  std::string id;
  std::string email;
  bool emailVerified = false;
  std::string name;
  std::optional<std::string> image;
  std::optional<std::string> role;
  DateTime createdAt{DateTime::Microseconds{}};
  DateTime updatedAt{DateTime::Microseconds{}};

  static AuthUser fromJson(const ParsedJson &json);
  // "image" and "role" are left out when absent.
  Json toJson() const;
  bool operator==(const AuthUser &) const = default;
};

struct UserV1GetUserSettingsGet_Response {
  static constexpr std::string_view typeName = "UserV1GetUserSettingsGet$Response";

  bool useRecordingsForTraining = false;

  static UserV1GetUserSettingsGet_Response fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const UserV1GetUserSettingsGet_Response &) const = default;
};

struct AuthV1UserGetUserGet_Response {
  static constexpr std::string_view typeName = "AuthV1UserGetUserGet$Response";

  AuthUser user;

  static AuthV1UserGetUserGet_Response fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const AuthV1UserGetUserGet_Response &) const = default;
};

struct MainV1SubmitFeedbackPost_RequestBody {
  static constexpr std::string_view typeName = "MainV1SubmitFeedbackPost$RequestBody";

  std::string category;
  std::int64_t rating = 0;
  std::string feedback;

  static MainV1SubmitFeedbackPost_RequestBody fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const MainV1SubmitFeedbackPost_RequestBody &) const = default;
};

struct MainV1SubmitFeedbackPost_Response_Feedback {
  static constexpr std::string_view typeName = "MainV1SubmitFeedbackPost$Response$Feedback";

  std::string id;
  std::string category;
  // Any JSON number, held as a real number.
  double rating = 0;
  std::string feedback;
  // Kept as the text the backend sent.
  std::string createdAt;

  static MainV1SubmitFeedbackPost_Response_Feedback fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const MainV1SubmitFeedbackPost_Response_Feedback &) const = default;
};

struct MainV1SubmitFeedbackPost_Response {
  static constexpr std::string_view typeName = "MainV1SubmitFeedbackPost$Response";

  bool success = false;
  std::string message;
  MainV1SubmitFeedbackPost_Response_Feedback feedback;

  static MainV1SubmitFeedbackPost_Response fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const MainV1SubmitFeedbackPost_Response &) const = default;
};

struct UserV1UpdateUserSettingsPost_RequestBody {
  static constexpr std::string_view typeName = "UserV1UpdateUserSettingsPost$RequestBody";

  bool useRecordingsForTraining = false;

  static UserV1UpdateUserSettingsPost_RequestBody fromJson(const ParsedJson &json);
  Json toJson() const;
  bool operator==(const UserV1UpdateUserSettingsPost_RequestBody &) const = default;
};

} // namespace lorvo_server
