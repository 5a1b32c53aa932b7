/*
 * Serves the macOS permissions channel. Each method call is matched by name and the platform task
 * for it is started; a detached coroutine then sends the answer on a later event-loop turn. The
 * plug-in holds the platform and its channel, and the channel's handler reaches the plug-in only
 * through a weak pointer.
 */
#include "lorvo_native_tools_native/macos_permissions_plugin.h"

#include "lorvo_native_tools_native/macos_permission_service.h"

#include "runtime/next_turn.h"
#include "runtime/tasks.h"

#include <stdexcept>

namespace lorvo_native_tools {
namespace {

// The reasons of the grants that are not granted now, by the names the application reads.
QCoro::Task<engine::Value> notGrantedReasons(platform::PermissionsPlatform &platform) {
  // Only grants with a non-empty reason get an entry, so a map with no keys means neither grant
  // has a reason to report.
  engine::ValueMap reasons;
  const std::pair<const char *, platform::Grant> grants[] = {
      {"accessibility", platform::Grant::Accessibility},
      {"inputMonitoring", platform::Grant::InputMonitoring}};
  // The two grants are asked one after another, each awaited before the next is started, so the
  // map is filled in the order of the array.
  for (const auto &[name, grant] : grants) {
    QCoro::Task<std::string> asking = MacOSPermissionService::notGrantedReason(platform, grant);
    std::string reason = co_await std::move(asking);
    if (!reason.empty()) {
      reasons.set(name, std::move(reason));
    }
  }
  engine::Value answer(std::move(reasons));
  co_return answer;
}

// Sends what `answering` gives once it has it, on a later turn of the event loop than the call;
// `permissions` stays alive until then.
template <typename T>
QCoro::Task<>
replyWhenAnswered([[maybe_unused]] std::shared_ptr<platform::PermissionsPlatform> permissions,
                  std::unique_ptr<engine::MethodResult> result, QCoro::Task<T> answering) {
  // The answer is awaited before the turn is taken, so the reply waits for both the platform and a
  // fresh turn.
  T answer = co_await std::move(answering);
  // An answer from a thread that was done before it was awaited goes on at once, still inside
  // the call; the reply never is.
  QCoro::Task<> turn = runtime::nextTurn();
  co_await std::move(turn);
  result->success(engine::Value(std::move(answer)));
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
  // The channel is owned by the plug-in, so its handler holds only a weak pointer to avoid keeping
  // its own plug-in alive; once the plug-in is gone, calls answer not-implemented.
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
  // `platform` refers into the shared platform. replyWhenAnswered receives its own copy of the
  // shared pointer, so the platform outlives this call while an answer is pending.
  platform::PermissionsPlatform &platform = *permissions;
  const std::string &method = call.method;
  // Each branch calls `reply` at most once, because the lambda moves `result` away. The label
  // built from the method name goes along with the detached task.
  auto reply = [&](auto answering) {
    runtime::fireAndForget(replyWhenAnswered(permissions, std::move(result), std::move(answering)),
                           "the answer to \"" + method + "\"");
  };
  if (method == "isAccessibilityTrusted") {
    reply(MacOSPermissionService::isAccessibilityTrusted(platform));
  } else if (method == "requestAccessibilityAccess") {
    reply(MacOSPermissionService::requestAccessibilityAccess(platform));
  } else if (method == "isInputMonitoringEnabled") {
    reply(MacOSPermissionService::isInputMonitoringEnabled(platform));
  } else if (method == "isMicrophonePermissionGranted") {
    reply(MacOSPermissionService::isMicrophonePermissionGranted(platform));
  } else if (method == "requestMicrophoneAccess") {
    reply(MacOSPermissionService::requestMicrophoneAccess(platform));
  } else if (method == "permissionReasons") {
    reply(notGrantedReasons(platform));
  } else if (method == "openAccessibilitySettings") {
    // The settings calls answer success with no value at once, without awaiting anything.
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
