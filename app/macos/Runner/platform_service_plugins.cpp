#include "platform_service_plugins.h"

#include "platform/accessibility/simulated_accessibility.h"
#include "platform/accessibility/x11_accessibility.h"
#include "platform/appearance/portal_system_appearance.h"
#include "platform/appearance/simulated_system_appearance.h"
#include "platform/audio/linux_audio_player.h"
#include "platform/audio/linux_audio_recorder.h"
#include "platform/audio/simulated_audio_player.h"
#include "platform/audio/simulated_audio_recorder.h"
#include "platform/crash_reporting/linux_crash_reporting.h"
#include "platform/crash_reporting/simulated_crash_reporting.h"
#include "platform/file_dialog/qt_file_dialog.h"
#include "platform/file_dialog/simulated_file_dialog.h"
#include "platform/hid/linux_hid_system.h"
#include "platform/hid/simulated_hid_system.h"
#include "platform/key_events/simulated_key_event_system.h"
#include "platform/key_events/xtest_key_event_system.h"
#include "platform/key_monitors/linux_key_monitor_service.h"
#include "platform/key_monitors/simulated_key_monitor_service.h"
#include "platform/package_info/build_package_info.h"
#include "platform/package_info/simulated_package_info.h"
#include "platform/pasteboard/clipboard_pasteboard.h"
#include "platform/pasteboard/simulated_pasteboard.h"
#include "platform/paths/paths_platform.h"
#include "platform/permissions/linux_permissions.h"
#include "platform/permissions/simulated_permissions.h"
#include "platform/preferences/file_preferences.h"
#include "platform/preferences/simulated_preferences.h"
#include "platform/run_loop/seeded_random_source.h"
#include "platform/run_loop/simulated_time.h"
#include "platform/run_loop/system_time.h"
#include "platform/running_apps/proc_running_applications.h"
#include "platform/running_apps/simulated_running_applications.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/secure_storage/simulated_secure_storage.h"
#include "platform/system_log/simulated_system_log.h"
#include "platform/system_log/syslog_system_log.h"
#include "platform/updater/appcast_updater.h"
#include "platform/updater/qt_update_notices.h"
#include "platform/updater/simulated_updater.h"
#include "platform/url_opener/url_opener_platform.h"
#include "platform/window/qt_window.h"
#include "platform/window/simulated_window.h"

#include "engine/process_clock.h"
#include "zorpa_utils/manual_clock.h"

#include <QApplication>

namespace {

using platform::BackendKind;

template <typename Interface, typename MakeSimulated, typename MakeLinux>
void installOne(engine::ServiceRegistry &services, BackendKind kind, MakeSimulated makeSimulated,
                MakeLinux makeLinux) {
  if (services.find<Interface>()) {
    return;
  }
  if (kind == BackendKind::Simulated) {
    services.install<Interface>(makeSimulated());
  } else {
    services.install<Interface>(makeLinux());
  }
}

// The host's main window, once it exists (found at each call: services are installed before the
// window is).
QWidget *mainWindow() {
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("mainWindow")) {
      return widget;
    }
  }
  return nullptr;
}

// Simulated time serves as clock, main run loop and sleeper at once. When the process runs on a
// manual clock (a test installed one), the simulated time is that clock, so a simulated run has
// one time source for both sides.
void installRunLoop(engine::ServiceRegistry &services, BackendKind kind) {
  if (kind == BackendKind::Simulated && !services.find<platform::Clock>() &&
      !services.find<platform::RunLoop>() && !services.find<platform::Sleeper>()) {
    auto manual = std::dynamic_pointer_cast<zorpa_utils::ManualClock>(engine::processClockSlot());
    auto time = manual ? std::make_shared<platform::SimulatedTime>(manual)
                       : std::make_shared<platform::SimulatedTime>();
    services.install<platform::Clock>(time);
    services.install<platform::RunLoop>(time);
    services.install<platform::Sleeper>(time);
  }
  installOne<platform::Clock>(
      services, kind, [] { return std::make_shared<platform::SimulatedTime>(); },
      platform::makeSystemClock);
  installOne<platform::RunLoop>(
      services, kind, [] { return std::make_shared<platform::SimulatedTime>(); },
      platform::makeMainRunLoop);
  installOne<platform::Sleeper>(
      services, kind, [] { return std::make_shared<platform::SimulatedTime>(); },
      platform::makeThreadSleeper);
  installOne<platform::RandomSource>(
      services, kind, [] { return std::make_shared<platform::SeededRandomSource>(1); },
      platform::makeSystemRandomSource);
}

const std::vector<PlatformArea> kAreas = {
    {"run_loop", &installRunLoop},
    {"accessibility",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::Accessibility>(
           services, kind, [] { return std::make_shared<platform::SimulatedAccessibility>(); },
           [] { return platform::makeX11Accessibility(); });
     }},
    {"appearance",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::SystemAppearancePlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedSystemAppearance>(); },
           [] { return std::make_shared<platform::PortalSystemAppearance>(); });
     }},
    {"audio",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::AudioPlayerPlatform>(
           services, kind,
           [] { return std::make_shared<platform::SimulatedAudioPlayerPlatform>(); },
           platform::makeLinuxAudioPlayerPlatform);
       installOne<platform::AudioRecorderPlatform>(
           services, kind,
           [] { return std::make_shared<platform::SimulatedAudioRecorderPlatform>(); },
           [] { return platform::makeLinuxAudioRecorderPlatform(); });
     }},
    {"crash_reporting",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::CrashReportingPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedCrashReporting>(); },
           [] {
             const platform::PackageInfo info = platform::BuildPackageInfo::ofThisBuild();
             return std::make_shared<platform::LinuxCrashReporting>(
                 platform::LinuxCrashReporting::Settings{
                     platform::LinuxCrashReporting::defaultFolder(),
                     QStringLiteral("%1 (%2)").arg(info.version, info.buildNumber),
                     {}});
           });
     }},
    {"file_dialog",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::FileDialogPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedFileDialog>(); },
           [] { return std::make_shared<platform::QtFileDialog>(&mainWindow); });
     }},
    {"hid",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::HidSystem>(
           services, kind, [] { return std::make_shared<platform::SimulatedHidSystem>(); },
           platform::makeLinuxHidSystem);
     }},
    {"key_events",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       // Typing takes its time from the clock, and its waits run the run loop.
       std::shared_ptr<const platform::Clock> clock = services.find<platform::Clock>();
       std::shared_ptr<platform::RunLoop> runLoop = services.find<platform::RunLoop>();
       installOne<platform::KeyEventSystem>(
           services, kind,
           [clock] { return std::make_shared<platform::SimulatedKeyEventSystem>(clock); },
           [clock, runLoop] { return platform::makeXTestKeyEventSystem(runLoop, clock); });
     }},
    {"key_monitors",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::KeyMonitorService>(
           services, kind, [] { return std::make_shared<platform::SimulatedKeyMonitorService>(); },
           [] { return std::make_shared<platform::LinuxKeyMonitorService>(); });
     }},
    {"package_info",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::PackageInfoPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedPackageInfo>(); },
           [] { return std::make_shared<platform::BuildPackageInfo>(); });
     }},
    {"pasteboard",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       // Reading another program's clipboard waits on the run loop and the clock.
       std::shared_ptr<const platform::Clock> clock = services.find<platform::Clock>();
       std::shared_ptr<platform::RunLoop> runLoop = services.find<platform::RunLoop>();
       installOne<platform::Pasteboard>(
           services, kind, [] { return std::make_shared<platform::SimulatedPasteboard>(); },
           [clock, runLoop] { return platform::makeSystemPasteboard(runLoop, clock); });
     }},
    {"paths",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       // Both read the XDG folders of the environment (tests point them at private folders).
       installOne<platform::PathsPlatform>(services, kind, platform::createPathsPlatform,
                                           platform::createPathsPlatform);
     }},
    {"permissions",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::PermissionsPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedPermissions>(); },
           [] { return platform::makeLinuxPermissions(); });
     }},
    {"preferences",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::PreferencesPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedPreferences>(); },
           [] {
             return std::make_shared<platform::FilePreferences>(
                 platform::FilePreferences::defaultFilePath());
           });
     }},
    {"running_apps",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::RunningApplications>(
           services, kind,
           [] { return std::make_shared<platform::SimulatedRunningApplications>(); },
           platform::makeProcRunningApplications);
     }},
    {"secure_storage",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::SecureStoragePlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedSecureStorage>(); },
           [] { return std::make_shared<platform::KeychainSecureStorage>(); });
     }},
    {"system_log",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::SystemLog>(
           services, kind, [] { return std::make_shared<platform::SimulatedSystemLog>(); },
           platform::makeSyslogSystemLog);
     }},
    {"url_opener",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::UrlOpenerPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedUrlOpener>(); },
           [] { return std::make_shared<platform::DesktopUrlOpener>(); });
     }},
    // After package information and the URL opener, which it uses.
    {"updater",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       auto packageInfo = services.find<platform::PackageInfoPlatform>();
       auto urlOpener = services.find<platform::UrlOpenerPlatform>();
       installOne<platform::UpdaterPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedUpdater>(); },
           [packageInfo, urlOpener]() -> std::shared_ptr<platform::UpdaterPlatform> {
             return std::make_shared<platform::AppcastUpdater>(
                 packageInfo, std::make_shared<platform::QtUpdateNotices>(urlOpener, &mainWindow));
           });
     }},
    {"window",
     [](engine::ServiceRegistry &services, BackendKind kind) {
       installOne<platform::WindowPlatform>(
           services, kind, [] { return std::make_shared<platform::SimulatedWindow>(); },
           [] { return std::make_shared<platform::QtWindow>(&mainWindow); });
     }},
};

} // namespace

const std::vector<PlatformArea> &platformAreas() {
  return kAreas;
}

void installPlatformServices(engine::ServiceRegistry &services, BackendKind kind) {
  for (const PlatformArea &area : kAreas) {
    area.install(services, kind);
  }
}
