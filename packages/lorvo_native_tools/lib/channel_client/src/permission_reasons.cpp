/*
 * Reads the two permission reason texts from a channel value, accessibility and input monitoring.
 * A null value gives both empty, and a text over kMaxReasonBytes fails the parse.
 */
#include "lorvo_native_tools/permission_reasons.h"

#include "channel_data.h"

namespace lorvo_native_tools {

PermissionReasons PermissionReasons::fromValue(const engine::Value &value) {
  if (value.isNull()) {
    return {};
  }
  const channel_data::MapReader reader(value, "PermissionReasons");
  auto reason = [&reader](const char *key) {
    // A missing or null key gives empty text; the limit counts bytes, and the message names the
    // offending key.
    std::string text = reader.optionalString(key).value_or(std::string());
    if (text.size() > kMaxReasonBytes) {
      reader.fail(std::string("\"") + key + "\" is longer than " + std::to_string(kMaxReasonBytes) +
                  " bytes");
    }
    return text;
  };
  PermissionReasons reasons;
  reasons.accessibility = reason("accessibility");
  reasons.inputMonitoring = reason("inputMonitoring");
  return reasons;
}

} // namespace lorvo_native_tools
