// The host's backend table: one row per platform area, each installing its services with the
// backend that was chosen, and keeping what a test installed before.
#include "platform_service_plugins.h"

#include "platform/accessibility/simulated_accessibility_platform.h"
#include "platform/appearance/simulated_system_appearance.h"
#include "platform/audio/simulated_audio_player.h"
#include "platform/audio/simulated_audio_recorder.h"
#include "platform/crash_reporting/linux_crash_reporting.h"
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

#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::BackendKind;

// Whether the service of one interface is an object of the expected simulated class.
template <typename Interface, typename Simulated>
std::pair<const char *, std::function<bool(engine::ServiceRegistry &)>> is(const char *name) {
  // The check looks the interface up in the registry and downcasts the result. A missing service
  // and a service of another class both give false.
  return {name, [](engine::ServiceRegistry &services) {
            return std::dynamic_pointer_cast<Simulated>(services.find<Interface>()) != nullptr;
          }};
}

// A repeated name makes insert return false, and the message names it. The set must then equal the
// 21 expected names exactly, so adding, renaming or removing an area means editing this list too.
TEST(BackendTable, EveryAreaIsListedOnce) {
  std::set<std::string> names;
  for (const PlatformArea &area : platformAreas()) {
    EXPECT_TRUE(names.insert(area.name).second) << area.name;
  }
  const std::set<std::string> expected{"accessibility",   "appearance",   "audio",
                                       "crash_reporting", "file_dialog",  "hid",
                                       "key_events",      "key_monitors", "package_info",
                                       "pasteboard",      "paths",        "permissions",
                                       "preferences",     "run_loop",     "running_apps",
                                       "secure_storage",  "system_log",   "target_program",
                                       "updater",         "url_opener",   "window"};
  EXPECT_EQ(names, expected);
}

// The rows name services, not areas. One area can install several services: audio gives a player
// and a recorder, and run_loop gives a clock, a run loop, a sleeper and a random source. Paths is
// expected to be XdgPaths even under the simulated choice.
TEST(BackendTable, TheSimulatedChoiceInstallsASimulatedBackendForEveryService) {
  engine::ServiceRegistry services;
  installPlatformServices(services, BackendKind::Simulated);
  const std::vector<std::pair<const char *, std::function<bool(engine::ServiceRegistry &)>>> rows =
      {
          is<platform::AccessibilityPlatform, platform::SimulatedAccessibilityPlatform>(
              "accessibility"),
          is<platform::SystemAppearancePlatform, platform::SimulatedSystemAppearance>("appearance"),
          is<platform::KeyEventsPlatform, platform::SimulatedKeyEventsPlatform>("key events"),
          is<platform::KeyMonitorsPlatform, platform::SimulatedKeyMonitorsPlatform>("key monitors"),
          is<platform::PasteboardPlatform, platform::SimulatedPasteboardPlatform>("pasteboard"),
          is<platform::FocusedWindowPlatform, platform::SimulatedFocusedWindowPlatform>(
              "focused window"),
          is<platform::PreferencesPlatform, platform::SimulatedPreferences>("preferences"),
          is<platform::ClockPlatform, platform::SimulatedTime>("clock"),
          is<platform::RunLoopPlatform, platform::SimulatedTime>("run loop"),
          is<platform::SleeperPlatform, platform::SimulatedTime>("sleeper"),
          is<platform::RandomPlatform, platform::SeededRandomSource>("random source"),
          is<platform::RunningAppsPlatform, platform::SimulatedRunningAppsPlatform>(
              "running applications"),
          is<platform::SecureStoragePlatform, platform::SimulatedSecureStorage>("secure storage"),
          is<platform::SystemLogPlatform, platform::SimulatedSystemLogPlatform>("system log"),
          is<platform::UrlOpenerPlatform, platform::SimulatedUrlOpener>("URL opener"),
          is<platform::PathsPlatform, platform::XdgPaths>("paths"),
          is<platform::AudioPlayerPlatform, platform::SimulatedAudioPlayerPlatform>("audio player"),
          is<platform::AudioRecorderPlatform, platform::SimulatedAudioRecorderPlatform>(
              "audio recorder"),
          is<platform::FileDialogPlatform, platform::SimulatedFileDialog>("file dialog"),
          is<platform::CrashReportingPlatform, platform::SimulatedCrashReporting>(
              "crash reporting"),
          is<platform::HidPlatform, platform::SimulatedHidPlatform>("HID"),
          is<platform::PackageInfoPlatform, platform::SimulatedPackageInfo>("package information"),
          is<platform::PermissionsPlatform, platform::SimulatedPermissions>("permissions"),
          is<platform::UpdaterPlatform, platform::SimulatedUpdater>("updater"),
          is<platform::WindowPlatform, platform::SimulatedWindow>("window"),
      };
  // Each row is checked on its own, and its name goes into the failure message, so one wrong
  // service does not hide the others.
  for (const auto &[name, check] : rows) {
    EXPECT_TRUE(check(services)) << name;
  }
  // One simulated time serves as clock, run loop and sleeper, so that sleeping moves the clock.
  auto time =
      std::dynamic_pointer_cast<platform::SimulatedTime>(services.find<platform::ClockPlatform>());
  ASSERT_NE(time, nullptr);
  // Comparing shared pointers compares the objects they point to. The clock, the run loop and the
  // sleeper must therefore be the very same SimulatedTime object.
  EXPECT_EQ(std::dynamic_pointer_cast<platform::SimulatedTime>(
                services.find<platform::RunLoopPlatform>()),
            time);
  EXPECT_EQ(std::dynamic_pointer_cast<platform::SimulatedTime>(
                services.find<platform::SleeperPlatform>()),
            time);
}

TEST(BackendTable, OnAManualClockTheSimulatedTimeIsThatClock) {
  using namespace std::chrono_literals;
  // The manual clock is made before the services are installed, so the simulated time is created
  // while it exists.
  runtime::ScopedManualClock clock;
  engine::ServiceRegistry services;
  installPlatformServices(services, BackendKind::Simulated);
  auto nativeClock = services.find<platform::ClockPlatform>();
  auto runLoop = services.find<platform::RunLoopPlatform>();
  ASSERT_NE(nativeClock, nullptr);
  ASSERT_NE(runLoop, nullptr);
  const auto start = nativeClock->now();
  // The application's side moves the clock; the native side sees it ...
  clock->advance(250ms);
  // Worked numbers: advancing the application's clock by 250 ms moves the native clock by exactly
  // 250 ms.
  EXPECT_EQ(nativeClock->now() - start, 250ms);
  // ... and a wait of the native side moves the application's clock and fires its timers.
  runtime::Lifetime owner;
  bool fired = false;
  // A 50 ms timer fires within a 75 ms native wait. The clock then stands at 250 + 75 = 325 ms
  // after start, so runFor moves the clock through its whole span, not just to the timer.
  clock->singleShot(50ms, owner, [&] { fired = true; });
  runLoop->runFor(75ms);
  EXPECT_TRUE(fired);
  EXPECT_EQ(nativeClock->now() - start, 325ms);
}

// Services installed beforehand survive a Linux install. Equality of the shared pointers shows
// that the very objects the test made are the ones found.
TEST(BackendTable, AServiceInstalledBeforeIsKept) {
  engine::ServiceRegistry services;
  auto preferences = std::make_shared<platform::SimulatedPreferences>();
  auto pasteboard = std::make_shared<platform::SimulatedPasteboardPlatform>();
  services.install<platform::PreferencesPlatform>(preferences);
  services.install<platform::PasteboardPlatform>(pasteboard);
  installPlatformServices(services, BackendKind::Linux);
  EXPECT_EQ(services.find<platform::PreferencesPlatform>(), preferences);
  EXPECT_EQ(services.find<platform::PasteboardPlatform>(), pasteboard);
  // The other areas got their Linux backend.
  EXPECT_EQ(std::dynamic_pointer_cast<platform::SimulatedUrlOpener>(
                services.find<platform::UrlOpenerPlatform>()),
            nullptr);
  // The URL opener is a DesktopUrlOpener, which shows that the areas without an earlier service
  // really got their Linux backend.
  EXPECT_NE(std::dynamic_pointer_cast<platform::DesktopUrlOpener>(
                services.find<platform::UrlOpenerPlatform>()),
            nullptr);
  // Crash reports go to the state folder of the environment (the tests' private one).
  auto crashReporting = std::dynamic_pointer_cast<platform::LinuxCrashReporting>(
      services.find<platform::CrashReportingPlatform>());
  ASSERT_NE(crashReporting, nullptr);
  // The folder is the environment's state folder followed by a fixed subpath, so it changes with
  // XDG_STATE_HOME.
  EXPECT_EQ(crashReporting->folder(), qEnvironmentVariable("XDG_STATE_HOME") + "/Lorvo/crashes");
}

} // namespace
