#include "platform/permissions/simulated_permissions.h"

namespace platform {

SimulatedPermissions::~SimulatedPermissions() {
  joinAnswers();
}

bool SimulatedPermissions::requestAccessibilityAccess() {
  ++accessibilityRequests;
  return accessibility;
}

std::string SimulatedPermissions::notGrantedReason(Grant grant) {
  if (grant == Grant::Accessibility) {
    return accessibility ? std::string() : accessibilityReason;
  }
  return inputMonitoring ? std::string() : inputMonitoringReason;
}

void SimulatedPermissions::checkMicrophoneAccess(std::function<void(bool)> completion) {
  answerLater(microphone, std::move(completion));
}

void SimulatedPermissions::requestMicrophoneAccess(std::function<void(bool)> completion) {
  ++microphoneRequests;
  if (grantOnRequest) {
    microphone = true;
  }
  answerLater(microphone, std::move(completion));
}

void SimulatedPermissions::joinAnswers() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(answers_);
  }
  for (std::thread &thread : running) {
    thread.join();
  }
}

void SimulatedPermissions::answerLater(bool granted, std::function<void(bool)> completion) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back([granted, completion = std::move(completion)] { completion(granted); });
}

} // namespace platform
