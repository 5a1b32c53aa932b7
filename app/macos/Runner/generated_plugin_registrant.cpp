#include "generated_plugin_registrant.h"

#include "chordwatch_plugin.h"
#include "lorvo_native_tools/lorvo_native_tools_plugin.h"
#include "platform_service_plugins.h"
#include "typefill/typefill_plugin.h"

#include <functional>
#include <vector>

namespace {

struct PluginEntry {
  const char *key;
  // Empty: only the registrar is obtained.
  std::function<void(engine::PluginRegistrar &)> registerWith;
};

// The registration table, in its fixed order. The host has no deep-link, context-menu, web-view,
// device-information, file-open dialog, web-authentication, engine-context, analytics, sharing,
// drag-and-drop or bring-to-front plug-ins; the application library calls none of them. The
// crash reporting joins at its place when it is built.
std::vector<PluginEntry> pluginTable() {
  return {
      {AudioPlayerPlugin::kRegistrarKey, &AudioPlayerPlugin::registerWith},
      {UpdaterPlugin::kRegistrarKey, &UpdaterPlugin::registerWith},
      {"TypefillPlugin",
       [](auto &registrar) { typefill::TypefillPlugin::registerWith(registrar); }},
      {lorvo_native_tools::LorvoNativeToolsPlugin::kRegistrarKey,
       [](auto &registrar) {
         NativeToolsServices::installInto(registrar);
         lorvo_native_tools::LorvoNativeToolsPlugin::registerWith(registrar);
       }},
      {FileDialogPlugin::kRegistrarKey, &FileDialogPlugin::registerWith},
      {SecureStoragePlugin::kRegistrarKey, &SecureStoragePlugin::registerWith},
      {"ChordwatchPlugin",
       [](auto &registrar) { chordwatch::ChordwatchPlugin::registerWith(registrar); }},
      {WindowPlugin::kRegistrarKey, &WindowPlugin::registerWith},
      {PackageInfoPlugin::kRegistrarKey, &PackageInfoPlugin::registerWith},
      {PathsPlugin::kRegistrarKey, &PathsPlugin::registerWith},
      {AudioRecorderPlugin::kRegistrarKey, &AudioRecorderPlugin::registerWith},
      {PreferencesStorePlugin::kRegistrarKey, &PreferencesStorePlugin::registerWith},
      // The application library opens SQLite itself.
      {"SqlitePlugin", {}},
      {UrlOpenerPlugin::kRegistrarKey, &UrlOpenerPlugin::registerWith},
  };
}

} // namespace

std::vector<std::string> registeredPluginKeys() {
  std::vector<std::string> keys;
  for (const PluginEntry &entry : pluginTable()) {
    keys.emplace_back(entry.key);
  }
  return keys;
}

void registerGeneratedPlugins(engine::PluginRegistry &registry) {
  for (const PluginEntry &entry : pluginTable()) {
    engine::PluginRegistrar &registrar = registry.registrarForPlugin(entry.key);
    if (entry.registerWith) {
      entry.registerWith(registrar);
    }
  }
}
