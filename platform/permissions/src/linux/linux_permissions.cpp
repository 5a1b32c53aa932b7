#include "platform/permissions/linux_permissions.h"

#include "pulse_microphone_probe.h"
#include "settings_launcher.h"

#include "platform/desktop_session/x11_capabilities.h"

#include <QThreadPool>

namespace platform {
namespace {

class LinuxPermissions : public PermissionsPlatform {
public:
  LinuxPermissions(std::optional<std::string> display, DesktopSession session)
      : display_(std::move(display)), session_(std::move(session)),
        launcher_(SettingsLauncher::processEnvironment()) {}

  bool isAccessibilityTrusted() override { return check(Grant::Accessibility).available; }
  bool requestAccessibilityAccess() override { return isAccessibilityTrusted(); }
  bool isInputMonitoringEnabled() override { return check(Grant::InputMonitoring).available; }
  std::string notGrantedReason(Grant grant) override { return check(grant).reason; }

  void checkMicrophoneAccess(std::function<void(bool)> completion) override {
    // The audio server answers in its own time; the main thread is not held meanwhile.
    QThreadPool::globalInstance()->start([completion = std::move(completion)] {
      completion(pulse_probe::probeMicrophone().granted());
    });
  }

  void requestMicrophoneAccess(std::function<void(bool)> completion) override {
    // No desktop dialog grants microphone access; the request asks the audio server.
    checkMicrophoneAccess(std::move(completion));
  }

  void openSettings(SettingsPane pane) override { launcher_.open(pane); }

private:
  // Asked anew each time: a grant can change while the program runs.
  CapabilityCheck check(Grant grant) const {
    return grant == Grant::Accessibility ? checkKeyInjection(display_, session_)
                                         : checkGlobalKeyReading(display_, session_);
  }

  std::optional<std::string> display_;
  DesktopSession session_;
  SettingsLauncher launcher_;
};

} // namespace

std::shared_ptr<PermissionsPlatform>
makeLinuxPermissionsPlatform(std::optional<std::string> display, DesktopSession session) {
  return std::make_shared<LinuxPermissions>(std::move(display), std::move(session));
}

} // namespace platform
