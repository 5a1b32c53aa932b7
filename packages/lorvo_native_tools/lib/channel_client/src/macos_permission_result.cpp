/*
 * Formats a MacosPermissionResult as text, writing each grant as "true" or "false".
 */
#include "lorvo_native_tools/macos_permission_result.h"

namespace lorvo_native_tools {
namespace {

const char *text(bool value) {
  return value ? "true" : "false";
}

} // namespace

std::string MacosPermissionResult::toString() const {
  return std::string("MacosPermissionResult(inputMonitoring: ") + text(inputMonitoring) +
         ", accessibilityTools: " + text(accessibilityTools) +
         ", microphoneAccess: " + text(microphoneAccess) + ")";
}

} // namespace lorvo_native_tools
