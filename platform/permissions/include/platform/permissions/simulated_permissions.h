#pragma once

#include "platform/permissions/permissions_platform.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Grants set by the test. The microphone answers arrive on a thread of their own, as a system's
// would; `requestMicrophoneAccess` grants access when `grantOnRequest` is set. The reason of a
// grant is given only while it is not granted.
class SimulatedPermissions : public PermissionsPlatform {
public:
  ~SimulatedPermissions() override;

  bool isAccessibilityTrusted() override { return accessibility; }
  bool requestAccessibilityAccess() override;
  bool isInputMonitoringEnabled() override { return inputMonitoring; }
  std::string notGrantedReason(Grant grant) override;
  void checkMicrophoneAccess(std::function<void(bool)> completion) override;
  void requestMicrophoneAccess(std::function<void(bool)> completion) override;
  void openSettings(SettingsPane pane) override { openedPanes.push_back(pane); }

  // Waits until every answer thread has finished.
  void joinAnswers();

  std::atomic<bool> accessibility = false;
  std::atomic<bool> inputMonitoring = false;
  std::atomic<bool> microphone = false;
  std::atomic<bool> grantOnRequest = false;
  std::string accessibilityReason;
  std::string inputMonitoringReason;
  int accessibilityRequests = 0;
  int microphoneRequests = 0;
  std::vector<SettingsPane> openedPanes;

private:
  void answerLater(bool granted, std::function<void(bool)> completion);

  std::mutex mutex_;
  std::vector<std::thread> answers_;
};

} // namespace platform
