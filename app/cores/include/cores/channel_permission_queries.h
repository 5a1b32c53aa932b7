#pragma once

#include "blocs/permission/permission_queries.h"

namespace lorvo_app {

// The permission component's questions, asked over the native tools' permission channel
// (LorvoNativeTools::permissions(), on the current LorvoNativeToolsPlatform). A missing answer
// is false; an error answer of the host fails the call. No state.
class ChannelPermissionQueries : public PermissionQueries {
public:
  QCoro::Task<bool> isInputMonitoringEnabled() override;
  QCoro::Task<bool> isAccessibilityTrusted() override;
  QCoro::Task<bool> isMicrophonePermissionGranted() override;
  // No reasons when the host answers nothing.
  QCoro::Task<NotGrantedReasons> notGrantedReasons() override;
  QCoro::Task<bool> requestMicrophoneAccess() override;
  QCoro::Task<> openAccessibilitySettings() override;
};

} // namespace lorvo_app
