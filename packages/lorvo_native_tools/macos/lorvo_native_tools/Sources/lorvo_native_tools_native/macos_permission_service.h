#pragma once

#include "platform/permissions/permissions_platform.h"

#include <functional>
#include <string>

namespace lorvo_native_tools {

// The permission checks of the host, on the platform's grants. Static operations, no state.
// Called on the main thread; the microphone completions may run on any thread.
class MacOSPermissionService {
public:
  MacOSPermissionService() = delete;

  static bool isAccessibilityTrusted(platform::PermissionsPlatform &platform);
  // Lets the desktop show its prompt where it has one; whether access is granted now.
  static bool requestAccessibilityAccess(platform::PermissionsPlatform &platform);
  static bool isInputMonitoringEnabled(platform::PermissionsPlatform &platform);
  // Why `grant` is not granted now, for the user; empty when it is or no reason is known.
  static std::string notGrantedReason(platform::PermissionsPlatform &platform,
                                      platform::Grant grant);
  static void isMicrophonePermissionGranted(platform::PermissionsPlatform &platform,
                                            std::function<void(bool)> completion);
  static void requestMicrophoneAccess(platform::PermissionsPlatform &platform,
                                      std::function<void(bool)> completion);
  static void openAccessibilitySettings(platform::PermissionsPlatform &platform);
  static void openInputMonitoringSettings(platform::PermissionsPlatform &platform);
};

} // namespace lorvo_native_tools
