#pragma once

#include "platform/permissions/permissions_platform.h"

#include <QCoroTask>

#include <string>

namespace lorvo_native_tools {

// The permission checks of the host, on the platform's grants. Static operations, no state.
// Called on the main thread; the answers resume their callers on the main thread.
class MacOSPermissionService {
public:
  MacOSPermissionService() = delete;

  static QCoro::Task<bool> isAccessibilityTrusted(platform::PermissionsPlatform &platform);
  // Lets the desktop show its prompt where it has one; whether access is granted now.
  static QCoro::Task<bool> requestAccessibilityAccess(platform::PermissionsPlatform &platform);
  static QCoro::Task<bool> isInputMonitoringEnabled(platform::PermissionsPlatform &platform);
  // Why `grant` is not granted now, for the user; empty when it is or no reason is known.
  static QCoro::Task<std::string> notGrantedReason(platform::PermissionsPlatform &platform,
                                                   platform::Grant grant);
  static QCoro::Task<bool> isMicrophonePermissionGranted(platform::PermissionsPlatform &platform);
  static QCoro::Task<bool> requestMicrophoneAccess(platform::PermissionsPlatform &platform);
  static void openAccessibilitySettings(platform::PermissionsPlatform &platform);
  static void openInputMonitoringSettings(platform::PermissionsPlatform &platform);
};

} // namespace lorvo_native_tools
