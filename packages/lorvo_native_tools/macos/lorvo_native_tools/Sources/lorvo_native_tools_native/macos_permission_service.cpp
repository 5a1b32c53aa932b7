#include "lorvo_native_tools_native/macos_permission_service.h"

namespace lorvo_native_tools {

bool MacOSPermissionService::isAccessibilityTrusted(platform::PermissionsPlatform &platform) {
  return platform.isAccessibilityTrusted();
}

bool MacOSPermissionService::requestAccessibilityAccess(platform::PermissionsPlatform &platform) {
  return platform.requestAccessibilityAccess();
}

bool MacOSPermissionService::isInputMonitoringEnabled(platform::PermissionsPlatform &platform) {
  return platform.isInputMonitoringEnabled();
}

std::string MacOSPermissionService::notGrantedReason(platform::PermissionsPlatform &platform,
                                                     platform::Grant grant) {
  return platform.notGrantedReason(grant);
}

void MacOSPermissionService::isMicrophonePermissionGranted(platform::PermissionsPlatform &platform,
                                                           std::function<void(bool)> completion) {
  platform.checkMicrophoneAccess(std::move(completion));
}

void MacOSPermissionService::requestMicrophoneAccess(platform::PermissionsPlatform &platform,
                                                     std::function<void(bool)> completion) {
  platform.requestMicrophoneAccess(std::move(completion));
}

void MacOSPermissionService::openAccessibilitySettings(platform::PermissionsPlatform &platform) {
  platform.openSettings(platform::SettingsPane::Accessibility);
}

void MacOSPermissionService::openInputMonitoringSettings(platform::PermissionsPlatform &platform) {
  platform.openSettings(platform::SettingsPane::InputMonitoring);
}

} // namespace lorvo_native_tools
