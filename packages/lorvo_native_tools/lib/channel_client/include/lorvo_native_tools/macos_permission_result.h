#pragma once

#include <string>

namespace lorvo_native_tools {

// The three grants the program relies on, as last checked.
struct MacosPermissionResult {
  bool inputMonitoring = false;
  bool accessibilityTools = false;
  bool microphoneAccess = false;

  // "MacosPermissionResult(inputMonitoring: true, accessibilityTools: false, microphoneAccess:
  // true)"
  std::string toString() const;

  bool operator==(const MacosPermissionResult &) const = default;
};

} // namespace lorvo_native_tools
