/*
 * Checks how the auth models write and read JSON: request bodies keep their key order, session
 * replies round-trip with the expiry normalised to UTC with milliseconds, malformed replies fail
 * with messages naming the model and the key, and the refresh reply's expiry may be absent or
 * null.
 */
#include "zorpa_auth/auth_models.h"

#include <gtest/gtest.h>

namespace zorpa_auth {
namespace {

const char *const kUser =
    R"({"id":"u1","email":"anna@example.test","emailVerified":false,"name":"Anna",)"
    R"("createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-01-02T03:04:05.000Z"})";

// expiresAt is spliced in raw, so callers pass a quoted string or a bare literal such as null.
std::string sessionReply(const std::string &expiresAt) {
  return R"({"session_id":"s1","token":"t0k3n","expires_at":)" + expiresAt + R"(,"user":)" + kUser +
         "}";
}

TEST(AuthModels, RequestBodiesAreWrittenInTheirKeyOrder) {
  // Key order follows the fields, not the alphabet: name comes before email in the sign-up body.
  EXPECT_EQ((V1UserSignInEmailPost_RequestBody{"a@b.c", "pw"}).toJson().dump(),
            R"({"email":"a@b.c","password":"pw"})");
  EXPECT_EQ((V1UserSignUpEmailPost_RequestBody{"Anna", "a@b.c", "pw"}).toJson().dump(),
            R"({"name":"Anna","email":"a@b.c","password":"pw"})");
  EXPECT_EQ((V1UserRequestPasswordResetPost_RequestBody{"a@b.c"}).toJson().dump(),
            R"({"email":"a@b.c"})");
}

TEST(AuthModels, SessionRepliesReadAllFourKeysAndWriteThemBackInOrder) {
  const auto signIn = V1UserSignInEmailPost_Response::fromJson(
      Json::parse(sessionReply("\"2024-05-06T07:08:09.5+02:00\"")));
  EXPECT_EQ(signIn.sessionId, "s1");
  EXPECT_EQ(signIn.token, "t0k3n");
  EXPECT_EQ(signIn.expiresAt, DateTime::utc(2024, 5, 6, 5, 8, 9, 500));
  EXPECT_EQ(signIn.user.email, "anna@example.test");
  EXPECT_EQ(signIn.toJson().dump(), sessionReply("\"2024-05-06T05:08:09.500Z\""));
  // Sign-up replies share the sign-in shape, so one reads the other's JSON.
  const auto signUp = V1UserSignUpEmailPost_Response::fromJson(signIn.toJson());
  EXPECT_EQ(signUp.toJson(), signIn.toJson());
}

TEST(AuthModels, SessionRepliesOfTheWrongShapeFail) {
  struct Case {
    std::string json;
    const char *message;
  };
  const Case cases[] = {
      {sessionReply("\"next week\""),
       R"(V1UserSignInEmailPost$Response: "expires_at" must be an ISO-8601 date-time)"},
      {sessionReply("null"), R"(V1UserSignInEmailPost$Response: "expires_at" must be a string)"},
      {R"({"session_id":"s1","expires_at":"2024-01-01T00:00:00Z","user":{}})",
       R"(V1UserSignInEmailPost$Response: "token" is missing)"},
      {R"({"session_id":"s1","token":"t","expires_at":"2024-01-01T00:00:00Z","user":[]})",
       R"(V1UserSignInEmailPost$Response: "user" must be an object)"},
      {R"(["s1"])", "V1UserSignInEmailPost$Response: expected a JSON object"},
  };
  // A case that reads without throwing is itself a failure; otherwise only the message prefix is
  // compared.
  for (const auto &c : cases) {
    try {
      V1UserSignInEmailPost_Response::fromJson(Json::parse(c.json));
      ADD_FAILURE() << "read: " << c.json;
    } catch (const lorvo_server::ModelFormatError &error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

TEST(AuthModels, RefreshReplyExpiryIsOptional) {
  // A missing key and an explicit null both read as no expiry, and no expiry writes as an empty
  // object.
  EXPECT_FALSE(
      V1UserRefreshSessionPost_Response::fromJson(Json::parse("{}")).expiresAt.has_value());
  EXPECT_FALSE(V1UserRefreshSessionPost_Response::fromJson(Json::parse(R"({"expires_at":null})"))
                   .expiresAt.has_value());
  const auto present = V1UserRefreshSessionPost_Response::fromJson(
      Json::parse(R"({"expires_at":"2024-01-01T10:00:00Z"})"));
  EXPECT_EQ(present.expiresAt, DateTime::utc(2024, 1, 1, 10));
  EXPECT_EQ(present.toJson().dump(), R"({"expires_at":"2024-01-01T10:00:00.000Z"})");
  EXPECT_EQ(V1UserRefreshSessionPost_Response{}.toJson().dump(), "{}");
  // A number or a non-date string is rejected rather than read as absent.
  EXPECT_THROW(V1UserRefreshSessionPost_Response::fromJson(Json::parse(R"({"expires_at":3})")),
               lorvo_server::ModelFormatError);
  EXPECT_THROW(
      V1UserRefreshSessionPost_Response::fromJson(Json::parse(R"({"expires_at":"later"})")),
      lorvo_server::ModelFormatError);
}

} // namespace
} // namespace zorpa_auth
