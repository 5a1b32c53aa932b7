#pragma once

#include "lorvo_server/date_time.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lorvo_server {

// JSON values of request and response bodies. Ordered, so that bodies and stored records are
// written in the key order of their models.
using Json = nlohmann::ordered_json;

// A JSON value that does not have the shape a model needs. what() names the model and the key.
class ModelFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Readers of model fields: each checks the key and its JSON type and throws ModelFormatError
// ("<model>: \"<key>\" must be a string") otherwise. `model` names the model being read.
namespace json_fields {

const Json &requireObject(const Json &value, std::string_view model);
std::string requireString(const Json &object, const char *key, std::string_view model);
// Missing or null: none. Any other non-string value: ModelFormatError.
std::optional<std::string> optionalString(const Json &object, const char *key,
                                          std::string_view model);
bool requireBool(const Json &object, const char *key, std::string_view model);
std::int64_t requireInteger(const Json &object, const char *key, std::string_view model);
// Any JSON number, integer or not.
double requireNumber(const Json &object, const char *key, std::string_view model);
const Json &requireObjectField(const Json &object, const char *key, std::string_view model);
// A string holding an ISO-8601 date-time.
DateTime requireDateTime(const Json &object, const char *key, std::string_view model);
// Missing or null: none; else as requireDateTime.
std::optional<DateTime> optionalDateTime(const Json &object, const char *key,
                                         std::string_view model);

// Decodes JSON text; throws ModelFormatError with the parser's message when it is not JSON.
Json parse(std::string_view text);

} // namespace json_fields
} // namespace lorvo_server
