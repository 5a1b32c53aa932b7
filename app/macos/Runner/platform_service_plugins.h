#pragma once

#include "engine/plugin_registry.h"

// Host plug-ins that install a platform service into the engine's service registry, where the
// application library finds it. Each registers under its own class name.
struct PreferencesStorePlugin {
  static constexpr const char *kRegistrarKey = "PreferencesStorePlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct SecureStoragePlugin {
  static constexpr const char *kRegistrarKey = "SecureStoragePlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct PathsPlugin {
  static constexpr const char *kRegistrarKey = "PathsPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct UrlOpenerPlugin {
  static constexpr const char *kRegistrarKey = "UrlOpenerPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct AudioPlayerPlugin {
  static constexpr const char *kRegistrarKey = "AudioPlayerPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct AudioRecorderPlugin {
  static constexpr const char *kRegistrarKey = "AudioRecorderPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};
