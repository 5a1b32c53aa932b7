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

struct PackageInfoPlugin {
  static constexpr const char *kRegistrarKey = "PackageInfoPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

// The window service acts on the host's main window (object name "mainWindow").
struct WindowPlugin {
  static constexpr const char *kRegistrarKey = "WindowPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct FileDialogPlugin {
  static constexpr const char *kRegistrarKey = "FileDialogPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

// Needs the package information and URL opener services; it installs them when absent.
struct UpdaterPlugin {
  static constexpr const char *kRegistrarKey = "UpdaterPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

// The platform services of the native-tools sub-plug-ins (HID devices, permissions), of the
// chosen backend; installed on the native-tools registrar before its sub-plug-ins register.
struct NativeToolsServices {
  static void installInto(engine::PluginRegistrar &registrar);
};

struct AudioPlayerPlugin {
  static constexpr const char *kRegistrarKey = "AudioPlayerPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};

struct AudioRecorderPlugin {
  static constexpr const char *kRegistrarKey = "AudioRecorderPlugin";
  static void registerWith(engine::PluginRegistrar &registrar);
};
