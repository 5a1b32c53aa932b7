#pragma once

#include "platform/permissions/permissions_platform.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <memory>

namespace lorvo_native_tools {

// The host end of "lorvo_native_tools/macos_permissions": "isAccessibilityTrusted",
// "requestAccessibilityAccess", "isInputMonitoringEnabled", "isMicrophonePermissionGranted",
// "requestMicrophoneAccess" (booleans), "permissionReasons" (a map from "accessibility" and
// "inputMonitoring" to the text that says why that grant is not granted, holding only the grants
// that are not and have a reason), "openAccessibilitySettings", "openInputMonitoringSettings"
// (null once asked). Arguments are ignored. Each answer is sent from the main thread once the
// platform's task has it. Main thread only.
class MacOSPermissionsPlugin : public engine::Plugin {
public:
  static constexpr const char *kChannel = "lorvo_native_tools/macos_permissions";

  explicit MacOSPermissionsPlugin(std::shared_ptr<platform::PermissionsPlatform> permissions);
  MacOSPermissionsPlugin(const MacOSPermissionsPlugin &) = delete;
  MacOSPermissionsPlugin &operator=(const MacOSPermissionsPlugin &) = delete;

  // Creates one plug-in and its channel on the registrar's messenger; the registrar keeps it.
  // The permissions are the ones installed in the registrar's services (the host installs
  // them before registering); throws std::logic_error when there are none.
  static void registerWith(engine::PluginRegistrar &registrar);
  static void registerWith(engine::PluginRegistrar &registrar,
                           std::shared_ptr<platform::PermissionsPlatform> permissions);

  void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

private:
  std::shared_ptr<platform::PermissionsPlatform> permissions;
  std::unique_ptr<engine::MethodChannel> channel;
};

} // namespace lorvo_native_tools
