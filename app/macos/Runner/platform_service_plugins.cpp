/*
 * Installs the platform services into the engine's service registry: either the whole simulated
 * platform, or the Linux backends area by area from a fixed table. Each service is skipped when
 * one is already present, so anything installed before keeps its place. Areas run in table order,
 * and some look up services that earlier ones installed: the clock and run loop for typing and the
 * clipboard, and package information and the URL opener for the updater. Services that show
 * windows get a function that finds the main window when it is called, because they exist before
 * the window does.
 */
#include "platform_service_plugins.h"

#include "platform/accessibility/x11_accessibility_platform.h"
#include "platform/appearance/portal_system_appearance.h"
#include "platform/audio/audio_module.h"
#include "platform/audio/pulse_module.h"
#include "platform/crash_reporting/linux_crash_reporting.h"
#include "platform/file_dialog/qt_file_dialog.h"
#include "platform/hid/linux_hid_platform.h"
#include "platform/key_events/xtest_key_events_platform.h"
#include "platform/key_monitors/linux_key_monitors_platform.h"
#include "platform/package_info/build_package_info.h"
#include "platform/pasteboard/clipboard_pasteboard_platform.h"
#include "platform/paths/paths_platform.h"
#include "platform/permissions/linux_permissions.h"
#include "platform/preferences/file_preferences.h"
#include "platform/run_loop/system_time.h"
#include "platform/running_apps/proc_running_apps_platform.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/simulated/simulated_platform.h"
#include "platform/system_log/syslog_system_log_platform.h"
#include "platform/target_program/focused_window.h"
#include "platform/updater/appcast_updater.h"
#include "platform/updater/qt_update_notices.h"
#include "platform/url_opener/url_opener_platform.h"
#include "platform/window/qt_window.h"

#include "runtime/manual_clock.h"

#include <QApplication>

namespace {

using platform::BackendKind;

// Installs the Linux backend of one service unless a test installed one before.
template <typename Interface, typename MakeLinux>
void installOne(engine::ServiceRegistry &services, MakeLinux makeLinux) {
  // The factory is called only when nothing is installed, so a backend is never built just to be
  // thrown away.
  if (!services.find<Interface>()) {
    services.install<Interface>(makeLinux());
  }
}

// The host's main window, once it exists (found at each call: services are installed before the
// window is).
QWidget *mainWindow() {
  // Matched by the object name the main window gives itself; nullptr before the window exists.
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("mainWindow")) {
      return widget;
    }
  }
  return nullptr;
}

void installRunLoop(engine::ServiceRegistry &services) {
  // Installed first, because the key-event and pasteboard areas look these services up when they
  // run.
  installOne<platform::ClockPlatform>(services, platform::makeSystemClockPlatform);
  installOne<platform::RunLoopPlatform>(services, platform::makeMainRunLoopPlatform);
  installOne<platform::SleeperPlatform>(services, platform::makeThreadSleeperPlatform);
  installOne<platform::RandomPlatform>(services, platform::makeSystemRandomPlatform);
}

// The simulated platform, on one time for both sides: when the process runs on a manual clock (a
// test installed one), the simulated time is that clock.
platform::SimulatedPlatform simulatedPlatform() {
  // The cast is empty when the current clock is not a manual one, and the simulated time then
  // keeps its own.
  auto manual = std::dynamic_pointer_cast<runtime::ManualClock>(runtime::Clock::currentShared());
  return platform::SimulatedPlatform(manual ? std::make_shared<platform::SimulatedTime>(manual)
                                            : std::make_shared<platform::SimulatedTime>());
}

// Each entry pairs an area name with the function that installs its Linux services;
// platformAreas() hands out this same table.
const std::vector<PlatformArea> kAreas = {
    {"run_loop", &installRunLoop},
    {"accessibility",
     [](engine::ServiceRegistry &services) {
       installOne<platform::AccessibilityPlatform>(
           services, [] { return platform::makeX11AccessibilityPlatform(); });
     }},
    {"appearance",
     [](engine::ServiceRegistry &services) {
       installOne<platform::SystemAppearancePlatform>(
           services, [] { return std::make_shared<platform::PortalSystemAppearance>(); });
     }},
    {"audio",
     [](engine::ServiceRegistry &services) {
       // One module for both services, loaded when either is first used; the devices come
       // through the audio server module, which the microphone check shares.
       auto module =
           std::make_shared<platform::AudioModule>(platform::AudioModule::besideExecutable());
       // The module is created on each run of this area and captured by both factories, so the
       // player and the recorder hold the same pointer.
       installOne<platform::AudioPlayerPlatform>(
           services, [module] { return platform::makeModuleAudioPlayerPlatform(module); });
       installOne<platform::AudioRecorderPlatform>(services, [module] {
         // Only the recorder is also given the audio server module found beside the executable.
         return platform::makeModuleAudioRecorderPlatform(
             module, platform::PulseModule::besideExecutable());
       });
     }},
    {"crash_reporting",
     [](engine::ServiceRegistry &services) {
       installOne<platform::CrashReportingPlatform>(services, [] {
         // The crash reports carry the build's version and build number, written as "version
         // (build)".
         const platform::PackageInfo info = platform::BuildPackageInfo::ofThisBuild();
         return std::make_shared<platform::LinuxCrashReporting>(
             platform::LinuxCrashReporting::Settings{
                 platform::LinuxCrashReporting::defaultFolder(),
                 QStringLiteral("%1 (%2)").arg(info.version, info.buildNumber),
                 {}});
       });
     }},
    {"file_dialog",
     [](engine::ServiceRegistry &services) {
       installOne<platform::FileDialogPlatform>(
           services, [] { return std::make_shared<platform::QtFileDialog>(&mainWindow); });
     }},
    {"hid",
     [](engine::ServiceRegistry &services) {
       installOne<platform::HidPlatform>(services, platform::makeLinuxHidPlatform);
     }},
    {"key_events",
     [](engine::ServiceRegistry &services) {
       // Typing takes its time from the clock, and its waits run the run loop.
       std::shared_ptr<const platform::ClockPlatform> clock =
           services.find<platform::ClockPlatform>();
       std::shared_ptr<platform::RunLoopPlatform> runLoop =
           services.find<platform::RunLoopPlatform>();
       // The clock and run loop are whatever the registry holds when this area runs, a test's own
       // included, and the factory captures them by value.
       installOne<platform::KeyEventsPlatform>(services, [clock, runLoop] {
         return platform::makeXTestKeyEventsPlatform(runLoop, clock);
       });
     }},
    {"key_monitors",
     [](engine::ServiceRegistry &services) {
       installOne<platform::KeyMonitorsPlatform>(
           services, [] { return std::make_shared<platform::LinuxKeyMonitorsPlatform>(); });
     }},
    {"package_info",
     [](engine::ServiceRegistry &services) {
       installOne<platform::PackageInfoPlatform>(
           services, [] { return std::make_shared<platform::BuildPackageInfo>(); });
     }},
    {"pasteboard",
     [](engine::ServiceRegistry &services) {
       // Reading another program's clipboard waits on the run loop and the clock.
       std::shared_ptr<const platform::ClockPlatform> clock =
           services.find<platform::ClockPlatform>();
       std::shared_ptr<platform::RunLoopPlatform> runLoop =
           services.find<platform::RunLoopPlatform>();
       installOne<platform::PasteboardPlatform>(services, [clock, runLoop] {
         return platform::makeClipboardPasteboardPlatform(runLoop, clock);
       });
       // The primary selection is a second clipboard-backed pasteboard wrapped in its own type, so
       // the registry keeps it apart from the regular PasteboardPlatform.
       installOne<platform::PrimarySelection>(services, [clock, runLoop] {
         return std::make_shared<platform::PrimarySelection>(platform::PrimarySelection{
             platform::makePrimarySelectionPasteboardPlatform(runLoop, clock)});
       });
     }},
    {"paths",
     [](engine::ServiceRegistry &services) {
       installOne<platform::PathsPlatform>(services, platform::makeXdgPathsPlatform);
     }},
    {"permissions",
     [](engine::ServiceRegistry &services) {
       installOne<platform::PermissionsPlatform>(
           services, [] { return platform::makeLinuxPermissionsPlatform(); });
     }},
    {"preferences",
     [](engine::ServiceRegistry &services) {
       installOne<platform::PreferencesPlatform>(services, [] {
         // Preferences are kept in a file at the backend's default path.
         return std::make_shared<platform::FilePreferences>(
             platform::FilePreferences::defaultFilePath());
       });
     }},
    {"running_apps",
     [](engine::ServiceRegistry &services) {
       installOne<platform::RunningAppsPlatform>(services, platform::makeProcRunningAppsPlatform);
     }},
    {"secure_storage",
     [](engine::ServiceRegistry &services) {
       installOne<platform::SecureStoragePlatform>(
           services, [] { return std::make_shared<platform::KeychainSecureStorage>(); });
     }},
    {"system_log",
     [](engine::ServiceRegistry &services) {
       installOne<platform::SystemLogPlatform>(services, platform::makeSyslogSystemLogPlatform);
     }},
    {"target_program",
     [](engine::ServiceRegistry &services) {
       installOne<platform::FocusedWindowPlatform>(
           services, [] { return platform::makeX11FocusedWindowPlatform(""); });
     }},
    {"url_opener",
     [](engine::ServiceRegistry &services) {
       installOne<platform::UrlOpenerPlatform>(
           services, [] { return std::make_shared<platform::DesktopUrlOpener>(); });
     }},
    // After package information and the URL opener, which it uses.
    {"updater",
     [](engine::ServiceRegistry &services) {
       // Looked up once, when the area runs, so the updater gets the package-information and
       // URL-opener services present at that moment, including any a test installed.
       auto packageInfo = services.find<platform::PackageInfoPlatform>();
       auto urlOpener = services.find<platform::UrlOpenerPlatform>();
       installOne<platform::UpdaterPlatform>(
           services, [packageInfo, urlOpener]() -> std::shared_ptr<platform::UpdaterPlatform> {
             // Update notices open links through the URL opener and are placed by the main window,
             // which is found only when a notice needs it.
             return std::make_shared<platform::AppcastUpdater>(
                 packageInfo, std::make_shared<platform::QtUpdateNotices>(urlOpener, &mainWindow));
           });
     }},
    {"window",
     [](engine::ServiceRegistry &services) {
       installOne<platform::WindowPlatform>(
           services, [] { return std::make_shared<platform::QtWindow>(&mainWindow); });
     }},
};

} // namespace

// The same table the Linux install walks, for callers that need the area names or a single area's
// installer.
const std::vector<PlatformArea> &platformAreas() {
  return kAreas;
}

// With the simulated backend no Linux area runs; the simulated platform installs its services and
// is told (Installed::keep) to keep those already in the registry.
void installPlatformServices(engine::ServiceRegistry &services, BackendKind kind) {
  if (kind == BackendKind::Simulated) {
    simulatedPlatform().installInto(services, platform::SimulatedPlatform::Installed::keep);
    return;
  }
  // Every Linux area runs, in table order, on the same registry.
  for (const PlatformArea &area : kAreas) {
    area.installLinux(services);
  }
}
