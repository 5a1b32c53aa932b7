#pragma once

#include "lorvo_server/date_time.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lorvo_server {

// JSON values that we write (request bodies, stored records). Ordered, so that they are written
// in the key order of their models.
using Json = nlohmann::ordered_json;

// JSON values that we read (replies, stored records). Key order does not matter when reading,
// and the ordered type's object lookups take linear time, so a reply with many keys would take
// quadratic time to parse; this one parses in O(n log n).
using ParsedJson = nlohmann::json;

// A JSON value that does not have the shape a model needs. what() names the model and the key.
class ModelFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Readers of model fields: each checks the key and its JSON type and throws ModelFormatError
// ("<model>: \"<key>\" must be a string") otherwise. `model` names the model being read.
namespace json_fields {

const ParsedJson &requireObject(const ParsedJson &value, std::string_view model);
std::string requireString(const ParsedJson &object, const char *key, std::string_view model);
// Missing or null: none. Any other non-string value: ModelFormatError.
std::optional<std::string> optionalString(const ParsedJson &object, const char *key,
                                          std::string_view model);
bool requireBool(const ParsedJson &object, const char *key, std::string_view model);
std::int64_t requireInteger(const ParsedJson &object, const char *key, std::string_view model);
// Any JSON number, integer or not.
double requireNumber(const ParsedJson &object, const char *key, std::string_view model);
const ParsedJson &requireObjectField(const ParsedJson &object, const char *key,
                                     std::string_view model);
// A string holding an ISO-8601 date-time.
DateTime requireDateTime(const ParsedJson &object, const char *key, std::string_view model);
// Missing or null: none; else as requireDateTime.
std::optional<DateTime> optionalDateTime(const ParsedJson &object, const char *key,
                                         std::string_view model);

// Decodes JSON text; throws ModelFormatError with the parser's message when it is not JSON.
ParsedJson parse(std::string_view text);

} // namespace json_fields
} // namespace lorvo_server
