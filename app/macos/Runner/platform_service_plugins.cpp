#include "platform_service_plugins.h"

#include "platform/backend_choice.h"
#include "platform/hid/linux_hid_system.h"
#include "platform/hid/simulated_hid_system.h"
#include "platform/paths/paths_platform.h"
#include "platform/permissions/linux_permissions.h"
#include "platform/permissions/simulated_permissions.h"
#include "platform/preferences/preferences_platform.h"
#include "platform/secure_storage/secure_storage_platform.h"
#include "platform/url_opener/url_opener_platform.h"

// A service that a test (or an earlier registration) installed is kept.
template <typename Interface, typename Factory>
static void installUnlessPresent(engine::PluginRegistrar &registrar, Factory create) {
  if (!registrar.services().find<Interface>()) {
    registrar.services().install<Interface>(create());
  }
}

void PreferencesStorePlugin::registerWith(engine::PluginRegistrar &registrar) {
  installUnlessPresent<platform::PreferencesPlatform>(registrar, platform::createPreferencesPlatform);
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
