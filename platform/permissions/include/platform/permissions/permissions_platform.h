#pragma once

#include <QCoroTask>

#include <string>

namespace platform {

// The settings a permission belongs to.
enum class SettingsPane { Accessibility, InputMonitoring };

// The grants whose checks can say why they are not granted.
enum class Grant { Accessibility, InputMonitoring };

// The grants the program relies on, asked of the desktop. Each answer is a real capability
// check, never a constant: on Linux "accessibility" means synthesized keystrokes can reach other
// programs, "input monitoring" that key events of other programs can be read, "microphone" that
// an input device can be recorded. Called on the main thread; every answer is a task that
// resumes its caller on the main thread on a later turn of the event loop, never inside the call.
// The platform must outlive the tasks it has handed out.
class PermissionsPlatform {
public:
  virtual ~PermissionsPlatform() = default;

  virtual QCoro::Task<bool> isAccessibilityTrusted() = 0;
  // The same question where the desktop has a prompt to show first (Linux has none).
  virtual QCoro::Task<bool> requestAccessibilityAccess() = 0;
  virtual QCoro::Task<bool> isInputMonitoringEnabled() = 0;
  // Why the check of `grant` answers "not granted" now: one sentence for the user; empty when it
  // is granted or the desktop gives no reason.
  virtual QCoro::Task<std::string> notGrantedReason(Grant grant) = 0;

  // The microphone answers take the audio server's time; the main thread is not held meanwhile.
  virtual QCoro::Task<bool> checkMicrophoneAccess() = 0;
  // Asks for microphone access where the desktop can grant it, and answers whether the
  // microphone can be recorded now.
  virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;

  // Opens the desktop's settings for `pane` where a known settings program exists; otherwise
  // does nothing but log one line.
  virtual void openSettings(SettingsPane pane) = 0;
};

} // namespace platform
