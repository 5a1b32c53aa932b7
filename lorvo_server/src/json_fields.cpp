/*
 * Checked readers of JSON object fields for the models. Each reader finds a key, checks its JSON
 * type and returns the value, or throws ModelFormatError naming the model, the key and the
 * expected type. Required readers fail on a missing key, while optional readers treat a missing
 * key and null alike as none. Parsing text also reports failure as ModelFormatError, so callers
 * catch one type.
 */
#include "lorvo_server/json_fields.h"

namespace lorvo_server::json_fields {

namespace {

// Used when the key exists but holds the wrong type. Its message differs from field's missing-key
// message.
[[noreturn]] void fail(std::string_view model, const char *key, const char *expected) {
  throw ModelFormatError(std::string(model) + ": \"" + key + "\" must be " + expected);
}

// Returns a reference into `object`, valid only while that object lives.
const ParsedJson &field(const ParsedJson &object, const char *key, std::string_view model,
                        const char *expected) {
  const auto it = object.find(key);
  if (it == object.end()) {
    throw ModelFormatError(std::string(model) + ": \"" + key + "\" is missing (expected " +
                           expected + ")");
  }
  return *it;
}

} // namespace

// Returns its argument, so a check and a use can be chained.
const ParsedJson &requireObject(const ParsedJson &value, std::string_view model) {
  if (!value.is_object()) {
    throw ModelFormatError(std::string(model) + ": expected a JSON object, got " +
                           value.type_name());
  }
  return value;
}

std::string requireString(const ParsedJson &object, const char *key, std::string_view model) {
  const ParsedJson &value = field(object, key, model, "a string");
  if (!value.is_string()) {
    fail(model, key, "a string");
  }
  return value.get<std::string>();
}

// A present key of any type other than string or null, such as a number, still throws.
std::optional<std::string> optionalString(const ParsedJson &object, const char *key,
                                          std::string_view model) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::nullopt;
  }
  if (!it->is_string()) {
    fail(model, key, "a string or null");
  }
  return it->get<std::string>();
}

bool requireBool(const ParsedJson &object, const char *key, std::string_view model) {
  const ParsedJson &value = field(object, key, model, "a boolean");
  if (!value.is_boolean()) {
    fail(model, key, "a boolean");
  }
  return value.get<bool>();
}

// A float such as 3.0 is rejected even though its value is whole.
std::int64_t requireInteger(const ParsedJson &object, const char *key, std::string_view model) {
  const ParsedJson &value = field(object, key, model, "an integer");
  if (!value.is_number_integer()) {
    fail(model, key, "an integer");
  }
  return value.get<std::int64_t>();
}

// Accepts integers and floats alike, so 4 comes back as 4.0.
double requireNumber(const ParsedJson &object, const char *key, std::string_view model) {
  const ParsedJson &value = field(object, key, model, "a number");
  if (!value.is_number()) {
    fail(model, key, "a number");
  }
  return value.get<double>();
}

const ParsedJson &requireObjectField(const ParsedJson &object, const char *key,
                                     std::string_view model) {
  const ParsedJson &value = field(object, key, model, "an object");
  if (!value.is_object()) {
    fail(model, key, "an object");
  }
  return value;
}

DateTime requireDateTime(const ParsedJson &object, const char *key, std::string_view model) {
  // Text without a zone is read as local time. A string that is not ISO-8601 throws with the same
  // model and key.
  const std::string text = requireString(object, key, model);
  if (auto parsed = DateTime::tryParseIso8601(text)) {
    return *parsed;
  }
  fail(model, key, "an ISO-8601 date-time");
}

// Only null or a missing key gives none. A present value is checked exactly as requireDateTime
// does.
std::optional<DateTime> optionalDateTime(const ParsedJson &object, const char *key,
                                         std::string_view model) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::nullopt;
  }
  return requireDateTime(object, key, model);
}

ParsedJson parse(std::string_view text) {
  try {
    return ParsedJson::parse(text);
  } catch (const ParsedJson::parse_error &error) {
    // The parser's own message quotes the text it read; the reply may hold secrets, so only the
    // position is kept.
    throw ModelFormatError("Invalid JSON at byte " + std::to_string(error.byte));
  }
}

} // namespace lorvo_server::json_fields
