#include "platform_service_plugins.h"

#include "platform/audio/linux_audio_player.h"
#include "platform/audio/linux_audio_recorder.h"
#include "platform/audio/simulated_audio_player.h"
#include "platform/audio/simulated_audio_recorder.h"
#include "platform/backend_choice.h"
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
