#pragma once

#include <QCoroTask>

#include <string>

namespace lorvo_app {

// The three grants the program needs, as the permission channel reports them.
struct MacosPermissionResult {
  bool inputMonitoring = false;
  bool accessibilityTools = false;
  bool microphoneAccess = false;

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
  virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;
  virtual QCoro::Task<> openAccessibilitySettings() = 0;
};

} // namespace lorvo_app
