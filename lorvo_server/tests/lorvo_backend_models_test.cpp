/*
 * Tests the backend JSON models. Each model reads from a parsed Json value and writes back with
 * its keys in a fixed order. ISO-8601 date-times are read into DateTime and written as UTC with
 * three fraction digits. A reply of the wrong shape throws ModelFormatError, and the message
 * begins with the model's name and the offending key.
 */
#include "lorvo_server/lorvo_backend_models.h"

#include <gtest/gtest.h>

#include <functional>

namespace lorvo_server {
namespace {

// A user with every key set, listed in the order toJson writes them. This lets the written model
// be compared against the parsed input.
const char *const kUserJson =
    R"({"id":"u1","email":"anna@example.test","emailVerified":true,"name":"Anna",)"
    R"("image":"https://img.example/a.png","role":"admin",)"
    R"("createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-02-03T04:05:06.789Z"})";

TEST(BackendModels, AuthUserReadsAndWritesItsKeysInOrder) {
  const AuthUser user = AuthUser::fromJson(Json::parse(kUserJson));
  EXPECT_EQ(user.image, "https://img.example/a.png");
  EXPECT_EQ(user.role, "admin");
  // A time written without a fraction reads as zero milliseconds, and ".789" is kept as 789 ms.
  EXPECT_EQ(user.createdAt, DateTime::utc(2024, 1, 2, 3, 4, 5));
  EXPECT_EQ(user.updatedAt, DateTime::utc(2024, 2, 3, 4, 5, 6, 789));
  // Both sides are dumped from Json, so whitespace plays no part. The check holds only if toJson
  // emits the same keys in the same order as the input text.
  EXPECT_EQ(user.toJson().dump(), Json::parse(kUserJson).dump());
}

TEST(BackendModels, AuthUserWithoutImageAndRoleLeavesThemOutWhenWritten) {
  // The first input leaves out the optional keys and the second sets them to null. Both read as no
  // value.
  for (
      const char *json :
      {R"({"id":"u1","email":"e","emailVerified":false,"name":"n","createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05+01:00"})",
       R"({"id":"u1","email":"e","emailVerified":false,"name":"n","image":null,"role":null,"createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-01-02T03:04:05+01:00"})"}) {
    const AuthUser user = AuthUser::fromJson(Json::parse(json));
    EXPECT_FALSE(user.image.has_value());
    EXPECT_FALSE(user.role.has_value());
    // Absent optionals are left out rather than written as null. A time without a fraction gains
    // ".000", and "03:04:05+01:00" is shifted to UTC as "02:04:05.000Z".
    EXPECT_EQ(user.toJson().dump(),
              R"({"id":"u1","email":"e","emailVerified":false,"name":"n",)"
              R"("createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-01-02T02:04:05.000Z"})");
  }
}

TEST(BackendModels, RequestBodiesAreWrittenInTheirKeyOrder) {
  // Brace initialisation fills category, rating and feedback in declaration order. The non-ASCII
  // text comes out unescaped.
  EXPECT_EQ((MainV1SubmitFeedbackPost_RequestBody{"bug", 5, "Läuft"}).toJson().dump(),
            R"({"category":"bug","rating":5,"feedback":"Läuft"})");
  EXPECT_EQ(UserV1UpdateUserSettingsPost_RequestBody{true}.toJson().dump(),
            R"({"use_recordings_for_training":true})");
}

// An integer rating reads into a double. "created_at" stays a plain string, so any text, even one
// that is not a date, is accepted.
TEST(BackendModels, FeedbackRatingIsAnyNumberHeldAsARealNumber) {
  const auto reply = MainV1SubmitFeedbackPost_Response::fromJson(Json::parse(
      R"({"success":true,"message":"ok","feedback":{"id":"f1","category":"bug","rating":4,"feedback":"x","created_at":"yesterday"}})"));
  EXPECT_DOUBLE_EQ(reply.feedback.rating, 4.0);
  EXPECT_EQ(reply.feedback.createdAt, "yesterday") << "kept as text";
  const auto half = MainV1SubmitFeedbackPost_Response_Feedback::fromJson(
      Json::parse(R"({"id":"f1","category":"bug","rating":4.5,"feedback":"x","created_at":"t"})"));
  EXPECT_DOUBLE_EQ(half.rating, 4.5);
}

TEST(BackendModels, RepliesOfTheWrongShapeFailWithTheModelAndKeyNamed) {
  // Each case pairs an input with a lambda that reads it. This lets one loop check several model
  // types.
  struct Case {
    const char *json;
    std::function<void(const Json &)> read;
    const char *message;
  };
  // The messages follow three forms: a key "is missing", a key "must be" a given type, and
  // "expected a JSON object, got" the JSON type found. A failure inside a nested model carries the
  // nested model's own name, here AuthUser. Nested names are joined with "$", unlike the "_" of
  // the C++ type names.
  const Case cases[] = {
      {R"({})", [](const Json &j) { UserV1GetUserSettingsGet_Response::fromJson(j); },
       R"(UserV1GetUserSettingsGet$Response: "use_recordings_for_training" is missing)"},
      {R"({"use_recordings_for_training":"yes"})",
       [](const Json &j) { UserV1GetUserSettingsGet_Response::fromJson(j); },
       R"(UserV1GetUserSettingsGet$Response: "use_recordings_for_training" must be a boolean)"},
      {R"([true])", [](const Json &j) { UserV1GetUserSettingsGet_Response::fromJson(j); },
       "UserV1GetUserSettingsGet$Response: expected a JSON object, got array"},
      {R"({"user":"u1"})", [](const Json &j) { AuthV1UserGetUserGet_Response::fromJson(j); },
       R"(AuthV1UserGetUserGet$Response: "user" must be an object)"},
      {R"({"user":{"id":"u1"}})", [](const Json &j) { AuthV1UserGetUserGet_Response::fromJson(j); },
       R"(AuthUser: "email" is missing)"},
      {R"({"id":"u1","email":"e","emailVerified":false,"name":"n","createdAt":"soon","updatedAt":"2024-01-02T03:04:05Z"})",
       [](const Json &j) { AuthUser::fromJson(j); },
       R"(AuthUser: "createdAt" must be an ISO-8601 date-time)"},
      {R"({"id":"u1","email":"e","emailVerified":false,"name":"n","image":3,"createdAt":"2024-01-02","updatedAt":"2024-01-02"})",
       [](const Json &j) { AuthUser::fromJson(j); },
       R"(AuthUser: "image" must be a string or null)"},
      {R"({"success":true,"message":"ok"})",
       [](const Json &j) { MainV1SubmitFeedbackPost_Response::fromJson(j); },
       R"(MainV1SubmitFeedbackPost$Response: "feedback" is missing)"},
      {R"({"id":"f1","category":"bug","rating":"4","feedback":"x","created_at":"t"})",
       [](const Json &j) { MainV1SubmitFeedbackPost_Response_Feedback::fromJson(j); },
       R"(MainV1SubmitFeedbackPost$Response$Feedback: "rating" must be a number)"},
  };
  // Any other exception type escapes the catch and fails the test as an uncaught exception.
  for (const auto &c : cases) {
    try {
      c.read(Json::parse(c.json));
      // Reached only when the reader did not throw.
      ADD_FAILURE() << "read without error: " << c.json;
    } catch (const ModelFormatError &error) {
      // Only the start of the message is compared, so more text may follow the model and key.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

} // namespace
} // namespace lorvo_server
