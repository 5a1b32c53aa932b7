/*
 * Answers the app's permission questions by forwarding each one to the lorvo_native_tools
 * permissions client over its channel and returning the awaited reply unchanged.
 */
#include "cores/channel_permission_queries.h"

#include "lorvo_native_tools/lorvo_native_tools.h"

namespace lorvo_app {

QCoro::Task<bool> ChannelPermissionQueries::isInputMonitoringEnabled() {
  co_return co_await lorvo_native_tools::LorvoNativeTools::permissions().isInputMonitoringEnabled();
}

QCoro::Task<bool> ChannelPermissionQueries::isAccessibilityTrusted() {
  co_return co_await lorvo_native_tools::LorvoNativeTools::permissions().isAccessibilityTrusted();
}

QCoro::Task<bool> ChannelPermissionQueries::isMicrophonePermissionGranted() {
  co_return co_await lorvo_native_tools::LorvoNativeTools::permissions()
      .isMicrophonePermissionGranted();
}

// Only the accessibility and input-monitoring reasons are carried over, in the field order of
// NotGrantedReasons.
QCoro::Task<NotGrantedReasons> ChannelPermissionQueries::notGrantedReasons() {
  const lorvo_native_tools::PermissionReasons reasons =
      co_await lorvo_native_tools::LorvoNativeTools::permissions().permissionReasons();
  co_return NotGrantedReasons{reasons.accessibility, reasons.inputMonitoring};
}

QCoro::Task<bool> ChannelPermissionQueries::requestMicrophoneAccess() {
  co_return co_await lorvo_native_tools::LorvoNativeTools::permissions().requestMicrophoneAccess();
}

QCoro::Task<> ChannelPermissionQueries::openAccessibilitySettings() {
  co_await lorvo_native_tools::LorvoNativeTools::permissions().openAccessibilitySettings();
}

} // namespace lorvo_app
