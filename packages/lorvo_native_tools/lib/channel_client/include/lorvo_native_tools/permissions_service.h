#pragma once

#include "lorvo_native_tools/permission_reasons.h"

#include <QCoroTask>

namespace lorvo_native_tools {

// The grants the program relies on, through the current LorvoNativeToolsPlatform. No state.
class PermissionsService {
public:
  QCoro::Task<bool> isMicrophonePermissionGranted() const;
  QCoro::Task<bool> isAccessibilityTrusted() const;
  QCoro::Task<bool> isInputMonitoringEnabled() const;
  QCoro::Task<PermissionReasons> permissionReasons() const;
  QCoro::Task<bool> requestMicrophoneAccess() const;
  QCoro::Task<> openAccessibilitySettings() const;
};

} // namespace lorvo_native_tools
