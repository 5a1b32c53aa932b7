#include "platform_service_plugins.h"

#include "platform/audio/linux_audio_player.h"
#include "platform/audio/linux_audio_recorder.h"
#include "platform/audio/simulated_audio_player.h"
#include "platform/audio/simulated_audio_recorder.h"
#include "platform/backend_choice.h"
#include "platform/file_dialog/qt_file_dialog.h"
#include "platform/file_dialog/simulated_file_dialog.h"
#include "platform/hid/linux_hid_system.h"
#include "platform/hid/simulated_hid_system.h"
#include "platform/package_info/build_package_info.h"
#include "platform/package_info/simulated_package_info.h"
#include "platform/paths/paths_platform.h"
#include "platform/permissions/linux_permissions.h"
#include "platform/permissions/simulated_permissions.h"
#include "platform/preferences/preferences_platform.h"
#include "platform/secure_storage/secure_storage_platform.h"
#include "platform/updater/appcast_updater.h"
#include "platform/updater/qt_update_notices.h"
#include "platform/updater/simulated_updater.h"
#include "platform/url_opener/url_opener_platform.h"
#include "platform/window/qt_window.h"
#include "platform/window/simulated_window.h"

#include <QApplication>

// A service that a test (or an earlier registration) installed is kept.
template <typename Interface, typename Factory>
static void installUnlessPresent(engine::PluginRegistrar &registrar, Factory create) {
  if (!registrar.services().find<Interface>()) {
    registrar.services().install<Interface>(create());
  }
}

void PreferencesStorePlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::PreferencesPlatform>(registrar,
                                                      platform::createPreferencesPlatform);
}

void SecureStoragePlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::SecureStoragePlatform>(registrar,
                                                        platform::createSecureStoragePlatform);
}

void PathsPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::PathsPlatform>(registrar, platform::createPathsPlatform);
}

void UrlOpenerPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::UrlOpenerPlatform>(registrar, platform::createUrlOpenerPlatform);
}

// The host's main window, once it exists.
static QWidget *mainWindow() {
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("mainWindow")) {
      return widget;
    }
  }
  return nullptr;
}

static bool simulated() {
  return platform::chosenBackend() == platform::BackendKind::Sim;
}

void PackageInfoPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::PackageInfoPlatform>(
      registrar, []() -> std::shared_ptr<platform::PackageInfoPlatform> {
        if (simulated()) {
          return std::make_shared<platform::SimulatedPackageInfo>();
        }
        return std::make_shared<platform::BuildPackageInfo>();
      });
}

void WindowPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::WindowPlatform>(
      registrar, []() -> std::shared_ptr<platform::WindowPlatform> {
        if (simulated()) {
          return std::make_shared<platform::SimulatedWindow>();
        }
        return std::make_shared<platform::QtWindow>(&mainWindow);
      });
}

void FileDialogPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::FileDialogPlatform>(
      registrar, []() -> std::shared_ptr<platform::FileDialogPlatform> {
        if (simulated()) {
          return std::make_shared<platform::SimulatedFileDialog>();
        }
        return std::make_shared<platform::QtFileDialog>(&mainWindow);
      });
}

void UpdaterPlugin::registerWith(engine::PluginRegistrar &registrar) {
  // The updater registers before the package information and URL opener plug-ins, so it installs
  // the two services it needs itself; their own plug-ins then keep what is installed.
  PackageInfoPlugin::registerWith(registrar);
  UrlOpenerPlugin::registerWith(registrar);
  engine::ServiceRegistry &services = registrar.services();
  installUnlessPresent<platform::UpdaterPlatform>(
      registrar, [&services]() -> std::shared_ptr<platform::UpdaterPlatform> {
        auto packageInfo = services.find<platform::PackageInfoPlatform>();
        if (simulated() || !packageInfo) {
          return std::make_shared<platform::SimulatedUpdater>();
        }
        return std::make_shared<platform::AppcastUpdater>(
            packageInfo, std::make_shared<platform::QtUpdateNotices>(
                             services.find<platform::UrlOpenerPlatform>(), &mainWindow));
      });
}

void NativeToolsServices::installInto(engine::PluginRegistrar &registrar) {
  const bool simulated = platform::chosenBackend() == platform::BackendKind::Sim;
  installUnlessPresent<platform::HidSystem>(registrar, [simulated] {
    return simulated ? std::make_shared<platform::SimulatedHidSystem>()
                     : platform::makeLinuxHidSystem();
  });
  installUnlessPresent<platform::PermissionsPlatform>(
      registrar, [simulated]() -> std::shared_ptr<platform::PermissionsPlatform> {
        if (simulated) {
          return std::make_shared<platform::SimulatedPermissions>();
        }
        return platform::makeLinuxPermissions();
      });
}

void AudioPlayerPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::AudioPlayerPlatform>(
      registrar, []() -> std::shared_ptr<platform::AudioPlayerPlatform> {
        if (platform::chosenBackend() == platform::BackendKind::Sim) {
          return std::make_shared<platform::SimulatedAudioPlayerPlatform>();
        }
        return platform::makeLinuxAudioPlayerPlatform();
      });
}

void AudioRecorderPlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::AudioRecorderPlatform>(
      registrar, []() -> std::shared_ptr<platform::AudioRecorderPlatform> {
        if (platform::chosenBackend() == platform::BackendKind::Sim) {
          return std::make_shared<platform::SimulatedAudioRecorderPlatform>();
        }
        return platform::makeLinuxAudioRecorderPlatform();
      });
}
