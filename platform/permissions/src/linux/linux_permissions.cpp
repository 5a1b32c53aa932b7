#include "platform/permissions/linux_permissions.h"

#include "settings_launcher.h"

#include "platform/audio/audio_types.h"
#include "platform/desktop_session/x11_capabilities.h"

#include "engine/async.h"
#include "runtime/next_turn.h"

#include <QLoggingCategory>

namespace platform {
namespace {

Q_LOGGING_CATEGORY(lcMicrophoneCheck, "lorvo.platform.permissions.microphone")

// How long the audio server may take to answer the microphone check.
constexpr std::chrono::seconds kMicrophoneCheckTimeout{3};

class LinuxPermissions : public PermissionsPlatform {
public:
  LinuxPermissions(std::optional<std::string> display, DesktopSession session,
                   std::shared_ptr<PulseModule> pulse)
      : display_(std::move(display)), session_(std::move(session)), pulse_(std::move(pulse)),
        launcher_(SettingsLauncher::processEnvironment()) {}

  QCoro::Task<bool> isAccessibilityTrusted() override {
    QCoro::Task<CapabilityCheck> checking = later(Grant::Accessibility);
    const CapabilityCheck checked = co_await std::move(checking);
    co_return checked.available;
  }
  QCoro::Task<bool> requestAccessibilityAccess() override {
    QCoro::Task<bool> asking = isAccessibilityTrusted();
    const bool granted = co_await std::move(asking);
    co_return granted;
  }
  QCoro::Task<bool> isInputMonitoringEnabled() override {
    QCoro::Task<CapabilityCheck> checking = later(Grant::InputMonitoring);
    const CapabilityCheck checked = co_await std::move(checking);
    co_return checked.available;
  }
  QCoro::Task<std::string> notGrantedReason(Grant grant) override {
    QCoro::Task<CapabilityCheck> checking = later(grant);
    CapabilityCheck checked = co_await std::move(checking);
    std::string reason = std::move(checked.reason);
    co_return reason;
  }

  QCoro::Task<bool> checkMicrophoneAccess() override {
    // The audio server answers in its own time, on a pool thread, where the audio server module
    // is loaded at the first check. Without the module the server cannot be asked: not granted.
    QCoro::Task<bool> probing = engine::runInBackground([pulse = pulse_] {
      try {
        return pulse->probeMicrophone(kMicrophoneCheckTimeout).granted();
      } catch (const AudioError &error) {
        qCWarning(lcMicrophoneCheck, "The microphone cannot be checked: %s", error.what());
        return false;
      }
    });
    const bool granted = co_await std::move(probing);
    co_return granted;
  }

  QCoro::Task<bool> requestMicrophoneAccess() override {
    // No desktop dialog grants microphone access; the request asks the audio server.
    QCoro::Task<bool> asking = checkMicrophoneAccess();
    const bool granted = co_await std::move(asking);
    co_return granted;
  }

  void openSettings(SettingsPane pane) override { launcher_.open(pane); }

private:
  // Asked anew each time: a grant can change while the program runs. The X checks are quick
  // and run on the main thread, on the turn after the call.
  QCoro::Task<CapabilityCheck> later(Grant grant) const {
    QCoro::Task<> turn = runtime::nextTurn();
    co_await std::move(turn);
    CapabilityCheck checked = grant == Grant::Accessibility
                                  ? checkKeyInjection(display_, session_)
                                  : checkGlobalKeyReading(display_, session_);
    co_return checked;
  }

  std::optional<std::string> display_;
  DesktopSession session_;
  std::shared_ptr<PulseModule> pulse_;
  SettingsLauncher launcher_;
};

} // namespace

std::shared_ptr<PermissionsPlatform>
makeLinuxPermissionsPlatform(std::optional<std::string> display, DesktopSession session,
                             std::shared_ptr<PulseModule> pulse) {
  return std::make_shared<LinuxPermissions>(std::move(display), std::move(session),
                                            std::move(pulse));
}

} // namespace platform
