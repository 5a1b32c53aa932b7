#pragma once

#include "platform/permissions/permissions_platform.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Grants set by the test, read at the call and answered on a later turn. The microphone answers
// come from a thread of their own, as a system's would; `requestMicrophoneAccess` grants access
// when `grantOnRequest` is set. The reason of a grant is given only while it is not granted.
class SimulatedPermissions : public PermissionsPlatform {
public:
  ~SimulatedPermissions() override;

  QCoro::Task<bool> isAccessibilityTrusted() override;
  QCoro::Task<bool> requestAccessibilityAccess() override;
  QCoro::Task<bool> isInputMonitoringEnabled() override;
  QCoro::Task<std::string> notGrantedReason(Grant grant) override;
  QCoro::Task<bool> checkMicrophoneAccess() override;
  QCoro::Task<bool> requestMicrophoneAccess() override;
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
  QCoro::Task<bool> answerFromAThread(bool granted);

  std::mutex mutex_;
  std::vector<std::thread> answers_;
};

} // namespace platform
