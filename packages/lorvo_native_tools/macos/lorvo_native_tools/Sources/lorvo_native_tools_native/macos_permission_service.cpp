/*
 * Each operation hands its call straight to the given permissions platform and returns the
 * platform's task, or causes its effect, unchanged. The service adds no checks, caching or state
 * of its own.
 */
#include "lorvo_native_tools_native/macos_permission_service.h"

namespace lorvo_native_tools {

QCoro::Task<bool>
MacOSPermissionService::isAccessibilityTrusted(platform::PermissionsPlatform &platform) {
  return platform.isAccessibilityTrusted();
}

QCoro::Task<bool>
MacOSPermissionService::requestAccessibilityAccess(platform::PermissionsPlatform &platform) {
  return platform.requestAccessibilityAccess();
}

QCoro::Task<bool>
MacOSPermissionService::isInputMonitoringEnabled(platform::PermissionsPlatform &platform) {
  return platform.isInputMonitoringEnabled();
}

QCoro::Task<std::string>
MacOSPermissionService::notGrantedReason(platform::PermissionsPlatform &platform,
                                         platform::Grant grant) {
  return platform.notGrantedReason(grant);
}

// The microphone check is the platform's checkMicrophoneAccess under another name.
QCoro::Task<bool>
MacOSPermissionService::isMicrophonePermissionGranted(platform::PermissionsPlatform &platform) {
  return platform.checkMicrophoneAccess();
}

QCoro::Task<bool>
MacOSPermissionService::requestMicrophoneAccess(platform::PermissionsPlatform &platform) {
  return platform.requestMicrophoneAccess();
}

// Opening a settings pane gives no answer; the two open calls differ only in the pane they name.
void MacOSPermissionService::openAccessibilitySettings(platform::PermissionsPlatform &platform) {
  platform.openSettings(platform::SettingsPane::Accessibility);
}

void MacOSPermissionService::openInputMonitoringSettings(platform::PermissionsPlatform &platform) {
  platform.openSettings(platform::SettingsPane::InputMonitoring);
}

} // namespace lorvo_native_tools
