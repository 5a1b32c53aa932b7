#pragma once

#include <functional>
#include <string>

namespace platform {

// The settings a permission belongs to.
enum class SettingsPane { Accessibility, InputMonitoring };

// The grants whose checks can say why they are not granted.
enum class Grant { Accessibility, InputMonitoring };

// The grants the program relies on, asked of the desktop. Each answer is a real capability
// check, never a constant: on Linux "accessibility" means synthesized keystrokes can reach other
// programs, "input monitoring" that key events of other programs can be read, "microphone" that
// an input device can be recorded. Called on the main thread.
class PermissionsPlatform {
public:
  virtual ~PermissionsPlatform() = default;

  virtual bool isAccessibilityTrusted() = 0;
  // The same question where the desktop has a prompt to show first (Linux has none).
  virtual bool requestAccessibilityAccess() = 0;
  virtual bool isInputMonitoringEnabled() = 0;
  // Why the check of `grant` answers "not granted" now: one sentence for the user; empty when it
  // is granted or the desktop gives no reason.
  virtual std::string notGrantedReason(Grant grant) = 0;

  // The microphone answers take the audio server's time, so they come through `completion`:
  // called exactly once, on any thread, never inside the call.
  virtual void checkMicrophoneAccess(std::function<void(bool granted)> completion) = 0;
  // Asks for microphone access where the desktop can grant it, and answers whether the
  // microphone can be recorded now.
  virtual void requestMicrophoneAccess(std::function<void(bool granted)> completion) = 0;

  // Opens the desktop's settings for `pane` where a known settings program exists; otherwise
  // does nothing but log one line.
  virtual void openSettings(SettingsPane pane) = 0;
};

} // namespace platform
