#pragma once

#include "platform/accessibility/simulated_accessibility_platform.h"
#include "platform/appearance/simulated_system_appearance.h"
#include "platform/audio/simulated_audio_player.h"
#include "platform/audio/simulated_audio_recorder.h"
#include "platform/crash_reporting/simulated_crash_reporting.h"
#include "platform/file_dialog/simulated_file_dialog.h"
#include "platform/hid/simulated_hid_platform.h"
#include "platform/key_events/simulated_key_events_platform.h"
#include "platform/key_monitors/simulated_key_monitors_platform.h"
#include "platform/package_info/simulated_package_info.h"
#include "platform/pasteboard/simulated_pasteboard_platform.h"
#include "platform/paths/paths_platform.h"
#include "platform/permissions/simulated_permissions.h"
#include "platform/preferences/simulated_preferences.h"
#include "platform/run_loop/seeded_random_source.h"
#include "platform/run_loop/simulated_time.h"
#include "platform/running_apps/simulated_running_apps_platform.h"
#include "platform/secure_storage/simulated_secure_storage.h"
#include "platform/system_log/simulated_system_log_platform.h"
#include "platform/target_program/focused_window.h"
#include "platform/updater/simulated_updater.h"
#include "platform/url_opener/url_opener_platform.h"
#include "platform/window/simulated_window.h"

#include <memory>

namespace engine {
class ServiceRegistry;
}

namespace platform {

// One simulated backend for every platform service. The host installs one when the simulated
// platform is chosen; a test makes one, scripts the members it needs (or replaces a member
// before installing), and installs it into the registry its code reads. One simulated time is
// the clock, the main run loop and the sleeper, and typing takes its time from it.
struct SimulatedPlatform {
  // On a simulated time of its own.
  SimulatedPlatform();
  // On `time` (for example one that is the application's manual clock too).
  explicit SimulatedPlatform(std::shared_ptr<SimulatedTime> time);

  // What to do with a service that the registry holds already.
  enum class Installed { keep, replace };

  // Installs every member into `services`. With `Installed::keep`, a service already installed
  // there (by a test) stays. Main thread.
  void installInto(engine::ServiceRegistry &services,
                   Installed installed = Installed::replace) const;
  // Removes from `services` every service of this set that is still installed there; a service
  // that someone installed in its place stays.
  void removeFrom(engine::ServiceRegistry &services) const;

  std::shared_ptr<SimulatedTime> time;
  std::shared_ptr<SeededRandomSource> random = std::make_shared<SeededRandomSource>(1);
  std::shared_ptr<SimulatedAccessibilityPlatform> accessibility =
      std::make_shared<SimulatedAccessibilityPlatform>();
  std::shared_ptr<SimulatedSystemAppearance> appearance =
      std::make_shared<SimulatedSystemAppearance>();
  std::shared_ptr<SimulatedAudioPlayerPlatform> players =
      std::make_shared<SimulatedAudioPlayerPlatform>();
  std::shared_ptr<SimulatedAudioRecorderPlatform> recorders =
      std::make_shared<SimulatedAudioRecorderPlatform>();
  std::shared_ptr<SimulatedCrashReporting> crashReporting =
      std::make_shared<SimulatedCrashReporting>();
  std::shared_ptr<SimulatedFileDialog> fileDialog = std::make_shared<SimulatedFileDialog>();
  std::shared_ptr<SimulatedHidPlatform> hid = std::make_shared<SimulatedHidPlatform>();
  std::shared_ptr<SimulatedKeyEventsPlatform> keyEvents;
  std::shared_ptr<SimulatedKeyMonitorsPlatform> keyMonitors =
      std::make_shared<SimulatedKeyMonitorsPlatform>();
  std::shared_ptr<SimulatedPackageInfo> packageInfo = std::make_shared<SimulatedPackageInfo>();
  std::shared_ptr<SimulatedPasteboardPlatform> pasteboard =
      std::make_shared<SimulatedPasteboardPlatform>();
  // The PRIMARY selection, installed as `primarySelectionService`.
  std::shared_ptr<SimulatedPasteboardPlatform> primarySelection =
      std::make_shared<SimulatedPasteboardPlatform>();
  std::shared_ptr<PrimarySelection> primarySelectionService =
      std::make_shared<PrimarySelection>(PrimarySelection{primarySelection});
  // No program's window has the focus until a test says which does.
  std::shared_ptr<SimulatedFocusedWindowPlatform> focusedWindow =
      std::make_shared<SimulatedFocusedWindowPlatform>();
  // The XDG folders of the environment (tests point them at private folders), or fixed ones.
  std::shared_ptr<PathsPlatform> paths = makeXdgPathsPlatform();
  std::shared_ptr<SimulatedPermissions> permissions = std::make_shared<SimulatedPermissions>();
  std::shared_ptr<SimulatedPreferences> preferences = std::make_shared<SimulatedPreferences>();
  std::shared_ptr<SimulatedRunningAppsPlatform> runningApplications =
      std::make_shared<SimulatedRunningAppsPlatform>();
  std::shared_ptr<SimulatedSecureStorage> secureStorage =
      std::make_shared<SimulatedSecureStorage>();
  std::shared_ptr<SimulatedSystemLogPlatform> systemLog =
      std::make_shared<SimulatedSystemLogPlatform>();
  std::shared_ptr<SimulatedUpdater> updater = std::make_shared<SimulatedUpdater>();
  std::shared_ptr<SimulatedUrlOpener> urlOpener = std::make_shared<SimulatedUrlOpener>();
  std::shared_ptr<SimulatedWindow> window = std::make_shared<SimulatedWindow>();
};

} // namespace platform
