#pragma once

#include "engine/value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lorvo_native_tools {

// The arguments of a call as a map with text keys; nullptr when they are missing, not a map,
// or have a key that is not a text.
const engine::ValueMap *textKeyedArguments(const engine::Value &arguments);

// The integer under `key`; nullopt when it is missing or not an integer.
std::optional<std::int64_t> integerArgument(const engine::ValueMap &arguments, const char *key);

// The device a listen or call names: integer "vendorId" and "productId".
struct HidDeviceArguments {
  std::int64_t vendorId = 0;
  std::int64_t productId = 0;

  // "<vendorId>:<productId>" in decimal.
  std::string key() const { return std::to_string(vendorId) + ":" + std::to_string(productId); }

  // nullopt unless `arguments` is a map with text keys holding both as integers.
  static std::optional<HidDeviceArguments> from(const engine::Value &arguments);
};

} // namespace lorvo_native_tools
