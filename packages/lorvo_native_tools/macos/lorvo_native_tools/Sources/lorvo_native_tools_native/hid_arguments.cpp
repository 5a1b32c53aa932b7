/*
 * Parses the arguments of HID method calls. A map is accepted only when every key is a text, and a
 * device only when both ids are present as integers.
 */
#include "lorvo_native_tools_native/hid_arguments.h"

namespace lorvo_native_tools {

const engine::ValueMap *textKeyedArguments(const engine::Value &arguments) {
  const engine::ValueMap *map = arguments.ifMap();
  if (map == nullptr) {
    return nullptr;
  }
  // A single non-text key rejects the whole map, even when "vendorId" and "productId" are present
  // and valid.
  for (const auto &[key, value] : *map) {
    if (!key.isString()) {
      return nullptr;
    }
  }
  return map;
}

std::optional<std::int64_t> integerArgument(const engine::ValueMap &arguments, const char *key) {
  const engine::Value *value = arguments.find(std::string(key));
  // Only an integer value counts: a float such as 1.0 or a numeric string yields nullopt.
  if (value == nullptr || !value->isInt()) {
    return std::nullopt;
  }
  return value->asInt();
}

std::optional<HidDeviceArguments> HidDeviceArguments::from(const engine::Value &arguments) {
  const engine::ValueMap *map = textKeyedArguments(arguments);
  if (map == nullptr) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> vendorId = integerArgument(*map, "vendorId");
  const std::optional<std::int64_t> productId = integerArgument(*map, "productId");
  // Both ids are required. With either one missing, no device is named and the caller gets
  // nullopt.
  if (!vendorId || !productId) {
    return std::nullopt;
  }
  return HidDeviceArguments{*vendorId, *productId};
}

} // namespace lorvo_native_tools
