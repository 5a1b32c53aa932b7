#pragma once

#include <QCoroTask>

#include <string>

namespace lorvo_app {

// Why grants are not granted, as the permission channel says: one sentence for the user each;
// empty where the grant is granted or no reason is known.
struct NotGrantedReasons {
  std::string accessibility;
  std::string inputMonitoring;
  bool operator==(const NotGrantedReasons &) const = default;
};

// The three grants the program needs, as the permission channel reports them, and why the ones
// missing are missing.
struct MacosPermissionResult {
  bool inputMonitoring = false;
  bool accessibilityTools = false;
  bool microphoneAccess = false;
  // Empty while the grant is granted.
  std::string accessibilityReason;
  std::string inputMonitoringReason;

  // "MacosPermissionResult(inputMonitoring: <b>, accessibilityTools: <b>, microphoneAccess: <b>)"
  std::string toString() const;
  bool operator==(const MacosPermissionResult &) const = default;
};

// The permission questions and requests of the native tools' permission channel, as the
// permission component uses them. The channel client implements it; tests script it. Main
// thread.
class PermissionQueries {
public:
  virtual ~PermissionQueries() = default;
  virtual QCoro::Task<bool> isInputMonitoringEnabled() = 0;
  virtual QCoro::Task<bool> isAccessibilityTrusted() = 0;
  virtual QCoro::Task<bool> isMicrophonePermissionGranted() = 0;
  virtual QCoro::Task<NotGrantedReasons> notGrantedReasons() = 0;
  virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;
  virtual QCoro::Task<> openAccessibilitySettings() = 0;
};

} // namespace lorvo_app
