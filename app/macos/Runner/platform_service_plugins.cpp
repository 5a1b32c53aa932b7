#include "platform_service_plugins.h"

#include "platform/paths/paths_platform.h"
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
