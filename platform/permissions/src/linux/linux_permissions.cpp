#include "platform/permissions/linux_permissions.h"

#include "pulse_microphone_probe.h"
#include "settings_launcher.h"
#include "x11_probes.h"

#include <QThreadPool>

namespace platform {
namespace {

class LinuxPermissions : public PermissionsPlatform {
public:
  explicit LinuxPermissions(std::optional<std::string> display)
      : display_(std::move(display)), launcher_(SettingsLauncher::processEnvironment()) {}

  bool isAccessibilityTrusted() override { return x11_probes::offersXTest(display_); }
  bool requestAccessibilityAccess() override { return isAccessibilityTrusted(); }
  bool isInputMonitoringEnabled() override { return x11_probes::rawKeyEventsSelectable(display_); }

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
  std::optional<std::string> display_;
  SettingsLauncher launcher_;
};

} // namespace

std::shared_ptr<PermissionsPlatform> makeLinuxPermissions(std::optional<std::string> display) {
  return std::make_shared<LinuxPermissions>(std::move(display));
}

} // namespace platform
