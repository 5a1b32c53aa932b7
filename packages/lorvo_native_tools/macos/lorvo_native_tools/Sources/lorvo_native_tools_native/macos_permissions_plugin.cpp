#include "lorvo_native_tools_native/macos_permissions_plugin.h"

#include "lorvo_native_tools_native/macos_permission_service.h"

#include "engine/async.h"

#include <stdexcept>

namespace lorvo_native_tools {
namespace {

// The reasons of the grants that are not granted now, by the names the application reads.
engine::Value notGrantedReasons(platform::PermissionsPlatform &platform) {
  engine::ValueMap reasons;
  const std::pair<const char *, platform::Grant> grants[] = {
      {"accessibility", platform::Grant::Accessibility},
      {"inputMonitoring", platform::Grant::InputMonitoring}};
  for (const auto &[name, grant] : grants) {
    std::string reason = MacOSPermissionService::notGrantedReason(platform, grant);
    if (!reason.empty()) {
      reasons.set(name, std::move(reason));
    }
  }
  return engine::Value(std::move(reasons));
}

// A completion that sends the answer from the main thread, whichever thread calls it.
std::function<void(bool)> replyOnMainThread(std::unique_ptr<engine::MethodResult> result) {
  std::shared_ptr<engine::MethodResult> reply = std::move(result);
  return [reply](bool granted) {
    engine::postToMainThread([reply, granted] { reply->success(granted); });
  };
}

} // namespace

MacOSPermissionsPlugin::MacOSPermissionsPlugin(
    std::shared_ptr<platform::PermissionsPlatform> permissions)
    : permissions(std::move(permissions)) {}

void MacOSPermissionsPlugin::registerWith(engine::PluginRegistrar &registrar) {
  auto permissions = registrar.services().find<platform::PermissionsPlatform>();
  if (!permissions) {
    throw std::logic_error("MacOSPermissionsPlugin: no permissions platform is installed");
  }
  registerWith(registrar, std::move(permissions));
}

void MacOSPermissionsPlugin::registerWith(
    engine::PluginRegistrar &registrar,
    std::shared_ptr<platform::PermissionsPlatform> permissions) {
  auto plugin = std::make_shared<MacOSPermissionsPlugin>(std::move(permissions));
  plugin->channel = std::make_unique<engine::MethodChannel>(kChannel, registrar.messenger());
  std::weak_ptr<MacOSPermissionsPlugin> weak = plugin;
  plugin->channel->setMethodCallHandler(
      [weak](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        if (auto self = weak.lock()) {
          self->handle(call, std::move(result));
        } else {
          result->notImplemented();
        }
      });
  registrar.addPlugin(std::move(plugin));
}

void MacOSPermissionsPlugin::handle(const engine::MethodCall &call,
                                    std::unique_ptr<engine::MethodResult> result) {
  platform::PermissionsPlatform &platform = *permissions;
  const std::string &method = call.method;
  if (method == "isAccessibilityTrusted") {
    result->success(MacOSPermissionService::isAccessibilityTrusted(platform));
  } else if (method == "requestAccessibilityAccess") {
    result->success(MacOSPermissionService::requestAccessibilityAccess(platform));
  } else if (method == "isInputMonitoringEnabled") {
    result->success(MacOSPermissionService::isInputMonitoringEnabled(platform));
  } else if (method == "isMicrophonePermissionGranted") {
    MacOSPermissionService::isMicrophonePermissionGranted(platform,
                                                          replyOnMainThread(std::move(result)));
  } else if (method == "requestMicrophoneAccess") {
    MacOSPermissionService::requestMicrophoneAccess(platform, replyOnMainThread(std::move(result)));
  } else if (method == "permissionReasons") {
    result->success(notGrantedReasons(platform));
  } else if (method == "openAccessibilitySettings") {
    MacOSPermissionService::openAccessibilitySettings(platform);
    result->success();
  } else if (method == "openInputMonitoringSettings") {
    MacOSPermissionService::openInputMonitoringSettings(platform);
    result->success();
  } else {
    result->notImplemented();
  }
}

} // namespace lorvo_native_tools
