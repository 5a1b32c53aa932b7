/*
 * Tests how JSON turns into typed models and back. CustomJsonDecoder builds a model only through a
 * factory registered for its type, keeps the first factory for that type, and rejects JSON whose
 * shape does not fit the requested type. JsonSerializableConverter adds a JSON content type to
 * outgoing bodies. It turns raw replies into typed responses, keeping the raw text as the error
 * when the status fails. HttpHeaders looks names up without regard to case.
 */
#include "lorvo_server/json_serializable_converter.h"
#include "lorvo_server/lorvo_backend_models.h"

#include <gtest/gtest.h>

namespace lorvo_server {
namespace {

using Settings = UserV1GetUserSettingsGet_Response;

// Every reply gets the reason "Reason" and the one header "X-Test: 1", so tests can check that
// both pass through unchanged next to the status and body.
RawHttpResponse raw(int status, QByteArray body) {
  return RawHttpResponse{status, "Reason", HttpHeaders{{"X-Test", "1"}}, std::move(body)};
}

TEST(CustomJsonDecoder, BuildsModelsOnlyThroughARegisteredFactory) {
  CustomJsonDecoder decoder;
  const ParsedJson object = ParsedJson::parse(R"({"use_recordings_for_training":true})");
  try {
    decoder.decode<Settings>(object);
    FAIL() << "decoded without a factory";
  } catch (const std::runtime_error &error) {
    // The message is compared character for character, so any change to its wording breaks this
    // test.
    EXPECT_STREQ(error.what(),
                 "Could not find factory for type UserV1GetUserSettingsGet$Response. Is "
                 "'UserV1GetUserSettingsGet$Response: UserV1GetUserSettingsGet$Response."
                 "fromJsonFactory' included in the CustomJsonDecoder instance creation in "
                 "bootstrapper?");
  }
  // The decoder keeps working after a missing-factory throw; registering afterwards is enough.
  decoder.addFactory<Settings>(&Settings::fromJson);
  // A second factory for the same type does not replace the first.
  decoder.addFactory<Settings>([](const ParsedJson &) { return Settings{false}; });
  // The count is per type, not per registration: two addFactory calls for Settings still give 1.
  EXPECT_EQ(decoder.factoryCount(), 1u);
  // True here proves Settings::fromJson was used; the later factory would have produced false.
  EXPECT_EQ(decoder.decode<Settings>(object), Settings{true});
}

TEST(CustomJsonDecoder, DecodesListsPlainValuesAndRejectsOtherShapes) {
  CustomJsonDecoder decoder;
  decoder.addFactory<Settings>(&Settings::fromJson);
  // Null elements are skipped: three list elements in, two models out.
  const auto list = decoder.decode<std::vector<Settings>>(ParsedJson::parse(
      R"([{"use_recordings_for_training":true},null,{"use_recordings_for_training":false}])"));
  EXPECT_EQ(list, (std::vector<Settings>{{true}, {false}}));
  EXPECT_EQ(decoder.decode<ParsedJson>(ParsedJson::parse(R"({"a":[1]})")),
            ParsedJson::parse(R"({"a":[1]})"));
  EXPECT_TRUE(decoder.decode<bool>(ParsedJson(true)));
  // The integer 4 widens to 4.0, but the checks below show no conversion between strings, booleans
  // and numbers.
  EXPECT_EQ(decoder.decode<double>(ParsedJson(4)), 4.0);

  EXPECT_THROW(decoder.decode<bool>(ParsedJson("true")), ModelFormatError);
  EXPECT_THROW(decoder.decode<std::string>(ParsedJson(1)), ModelFormatError);
  // Even with a factory registered, an array or a string for a model throws ModelFormatError, and
  // so does an object where a list is expected.
  EXPECT_THROW(decoder.decode<Settings>(ParsedJson::parse("[]")), ModelFormatError);
  EXPECT_THROW(decoder.decode<Settings>(ParsedJson("text")), ModelFormatError);
  EXPECT_THROW(decoder.decode<std::vector<Settings>>(ParsedJson::object()), ModelFormatError);
}

// The content type is added only when there is a body and no Content-Type is present. A given one
// is kept exactly, and a request with no body (nullopt) gets none.
TEST(JsonSerializableConverter, SetsTheJsonContentTypeOnlyOnBodiesWithoutOne) {
  HttpRequest withBody{"POST", "http://h/x", {}, QByteArray("{}")};
  EXPECT_EQ(JsonSerializableConverter::convertRequest(withBody).headers.value("content-type"),
            QByteArray("application/json"));
  HttpRequest typed{"POST", "http://h/x", HttpHeaders{{"Content-Type", "text/plain"}},
                    QByteArray("x")};
  EXPECT_EQ(JsonSerializableConverter::convertRequest(typed).headers.fields(),
            typed.headers.fields());
  HttpRequest withoutBody{"GET", "http://h/x", {}, std::nullopt};
  EXPECT_FALSE(
      JsonSerializableConverter::convertRequest(withoutBody).headers.contains("content-type"));
}

TEST(JsonSerializableConverter, ConvertsRepliesByStatusAndExpectedType) {
  CustomJsonDecoder decoder;
  decoder.addFactory<Settings>(&Settings::fromJson);

  const auto empty = JsonSerializableConverter::convertResponse<Settings>(raw(200, ""), decoder);
  // On a 2xx reply an empty body yields neither a body nor an error.
  EXPECT_TRUE(empty.isSuccessful());
  EXPECT_FALSE(empty.body.has_value());
  EXPECT_FALSE(empty.error.has_value());

  const auto model = JsonSerializableConverter::convertResponse<Settings>(
      raw(201, R"({"use_recordings_for_training":true})"), decoder);
  EXPECT_EQ(model.body, Settings{true});
  EXPECT_EQ(model.statusCode, 201);
  EXPECT_EQ(model.reasonPhrase, "Reason");
  // The lower-case lookup finds "X-Test", so header names compare without case here too.
  EXPECT_EQ(model.headers.value("x-test"), QByteArray("1"));

  // With a failing status the body is not decoded; its raw text is kept verbatim in error.
  const auto failed = JsonSerializableConverter::convertResponse<Settings>(
      raw(422, R"({"error":{"code":"X","message":"m"}})"), decoder);
  EXPECT_FALSE(failed.isSuccessful());
  EXPECT_FALSE(failed.body.has_value());
  EXPECT_EQ(failed.error, R"({"error":{"code":"X","message":"m"}})");

  // For std::string the raw body is handed back with its quotes, not decoded as a JSON string.
  // DateTime, by contrast, is parsed from the quoted timestamp.
  const auto text =
      JsonSerializableConverter::convertResponse<std::string>(raw(200, "\"as is\""), decoder);
  EXPECT_EQ(text.body, "\"as is\"");
  const auto time = JsonSerializableConverter::convertResponse<DateTime>(
      raw(200, "\"2024-01-02T03:04:05.000Z\""), decoder);
  EXPECT_EQ(time.body, DateTime::utc(2024, 1, 2, 3, 4, 5));

  // On a 2xx reply these throw instead of giving an empty body: text that is not JSON, an object
  // without the model's field, and a string that is no timestamp.
  EXPECT_THROW(JsonSerializableConverter::convertResponse<Settings>(raw(200, "<html>"), decoder),
               ModelFormatError);
  EXPECT_THROW(
      JsonSerializableConverter::convertResponse<Settings>(raw(200, R"({"other":1})"), decoder),
      ModelFormatError);
  EXPECT_THROW(JsonSerializableConverter::convertResponse<DateTime>(raw(200, "\"soon\""), decoder),
               ModelFormatError);
}

// set drops every field whose name matches in any case and puts the new field where the first
// match was. So "content-type" at index 1 becomes "Content-Type", the later "Content-Type" goes,
// and the other fields keep their order.
TEST(HttpHeaders, SetReplacesEveryFieldOfTheNameWhateverItsCase) {
  HttpHeaders headers{{"Accept", "a"}, {"content-type", "x"}, {"X", "1"}, {"Content-Type", "y"}};
  headers.set("Content-Type", "application/json");
  EXPECT_EQ(headers.fields(),
            (std::vector<HttpHeaders::Field>{
                {"Accept", "a"}, {"Content-Type", "application/json"}, {"X", "1"}}));
  EXPECT_TRUE(headers.contains("CONTENT-TYPE"));
  // containsExactly compares the spelling exactly, unlike contains.
  EXPECT_TRUE(headers.containsExactly("Content-Type"));
  EXPECT_FALSE(headers.containsExactly("content-type"));
}

} // namespace
} // namespace lorvo_server
