#pragma once

#include "engine/value.h"

#include <cstddef>
#include <string>

namespace lorvo_native_tools {

// Why grants are not granted, as the host says: one sentence for the user each; empty where the
// grant is granted or the host gives no reason.
struct PermissionReasons {
  // A longer text is not a reason the host would send.
  static constexpr std::size_t kMaxReasonBytes = 1024;

  std::string accessibility;
  std::string inputMonitoring;

  // Reads the answer of "permissionReasons": null gives no reasons; a map may hold
  // "accessibility" and "inputMonitoring" as texts of at most kMaxReasonBytes, other keys are
  // ignored. Throws ChannelDataError for anything else.
  static PermissionReasons fromValue(const engine::Value &value);

  bool operator==(const PermissionReasons &) const = default;
};

} // namespace lorvo_native_tools
