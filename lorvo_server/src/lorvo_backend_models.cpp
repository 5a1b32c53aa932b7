/*
 * Reads and writes the backend's models as JSON. Each fromJson first checks that it was given an
 * object. It then reads every field with a json_fields reader, which throws ModelFormatError
 * naming the model's typeName and the key. Nested models are read from a field already checked to
 * be an object. Each toJson starts from an empty object and sets one key per member. Several JSON
 * keys are snake_case while the members are camelCase, so keys and members differ in name.
 */
#include "lorvo_server/lorvo_backend_models.h"

namespace lorvo_server {

using namespace json_fields;

// Fields are read in member order, so the first missing or mistyped key in that order is the one
// reported.
AuthUser AuthUser::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  AuthUser user;
  user.id = requireString(json, "id", typeName);
  user.email = requireString(json, "email", typeName);
  user.emailVerified = requireBool(json, "emailVerified", typeName);
  user.name = requireString(json, "name", typeName);
  // image and role may be missing or null, and both cases give none.
  user.image = optionalString(json, "image", typeName);
  user.role = optionalString(json, "role", typeName);
  // A timestamp without a zone is read as local time, and toJson then writes it back without Z.
  user.createdAt = requireDateTime(json, "createdAt", typeName);
  user.updatedAt = requireDateTime(json, "updatedAt", typeName);
  return user;
}

// Dates go out through toIso8601, so a UTC value is always written with at least milliseconds and
// a trailing Z, whatever precision came in.
Json AuthUser::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["email"] = email;
  json["emailVerified"] = emailVerified;
  json["name"] = name;
  if (image) {
    json["image"] = *image;
  }
  if (role) {
    json["role"] = *role;
  }
  json["createdAt"] = createdAt.toIso8601();
  json["updatedAt"] = updatedAt.toIso8601();
  return json;
}

UserV1GetUserSettingsGet_Response
UserV1GetUserSettingsGet_Response::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  // The brace list fills the single member from the snake_case key.
  return {requireBool(json, "use_recordings_for_training", typeName)};
}

Json UserV1GetUserSettingsGet_Response::toJson() const {
  Json json = Json::object();
  json["use_recordings_for_training"] = useRecordingsForTraining;
  return json;
}

AuthV1UserGetUserGet_Response AuthV1UserGetUserGet_Response::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  // Errors inside the nested object name AuthUser, not this response.
  return {AuthUser::fromJson(requireObjectField(json, "user", typeName))};
}

Json AuthV1UserGetUserGet_Response::toJson() const {
  Json json = Json::object();
  json["user"] = user.toJson();
  return json;
}

MainV1SubmitFeedbackPost_RequestBody
MainV1SubmitFeedbackPost_RequestBody::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  // The brace order must follow the member order category, rating, feedback. Both category and
  // feedback are strings, so a swapped order would still compile.
  return {requireString(json, "category", typeName), requireInteger(json, "rating", typeName),
          requireString(json, "feedback", typeName)};
}

Json MainV1SubmitFeedbackPost_RequestBody::toJson() const {
  Json json = Json::object();
  json["category"] = category;
  json["rating"] = rating;
  json["feedback"] = feedback;
  return json;
}

MainV1SubmitFeedbackPost_Response_Feedback
MainV1SubmitFeedbackPost_Response_Feedback::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  // rating accepts any JSON number here, unlike the request's integer, and created_at stays as
  // unparsed text. Four members are strings, so this order must match the declaration.
  return {requireString(json, "id", typeName), requireString(json, "category", typeName),
          requireNumber(json, "rating", typeName), requireString(json, "feedback", typeName),
          requireString(json, "created_at", typeName)};
}

Json MainV1SubmitFeedbackPost_Response_Feedback::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["category"] = category;
  json["rating"] = rating;
  json["feedback"] = feedback;
  json["created_at"] = createdAt;
  return json;
}

MainV1SubmitFeedbackPost_Response
MainV1SubmitFeedbackPost_Response::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  // A failure inside the nested feedback object names the feedback model, not this response.
  return {requireBool(json, "success", typeName), requireString(json, "message", typeName),
          MainV1SubmitFeedbackPost_Response_Feedback::fromJson(
              requireObjectField(json, "feedback", typeName))};
}

Json MainV1SubmitFeedbackPost_Response::toJson() const {
  Json json = Json::object();
  json["success"] = success;
  json["message"] = message;
  json["feedback"] = feedback.toJson();
  return json;
}

UserV1UpdateUserSettingsPost_RequestBody
UserV1UpdateUserSettingsPost_RequestBody::fromJson(const ParsedJson &json) {
  requireObject(json, typeName);
  // Same shape and key as the settings response, so the same JSON reads as either.
  return {requireBool(json, "use_recordings_for_training", typeName)};
}

Json UserV1UpdateUserSettingsPost_RequestBody::toJson() const {
  Json json = Json::object();
  json["use_recordings_for_training"] = useRecordingsForTraining;
  return json;
}

} // namespace lorvo_server
