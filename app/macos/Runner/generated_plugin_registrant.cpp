#include "generated_plugin_registrant.h"

#include "chordwatch_plugin.h"
#include "lorvo_native_tools/lorvo_native_tools_plugin.h"
#include "platform_service_plugins.h"
#include "typefill_native/typefill_plugin.h"

#include <functional>
#include <vector>

namespace {

struct PluginEntry {
  const char *key;
  // Empty: only the registrar is obtained (the platform services were installed before, from
  // the backend table).
  std::function<void(engine::PluginRegistrar &)> registerWith;
};

// The registration table, in its fixed order. The host has no deep-link, context-menu, web-view,
// device-information, file-dialog, web-authentication, engine-context, analytics, sharing,
// drag-and-drop or bring-to-front plug-ins; the application library calls none of them. The
// window utilities, audio player and recorder, updater, package information and crash reporting
// join at their places as they are built.
std::vector<PluginEntry> pluginTable() {
  return {
      {"TypefillPlugin",
       [](auto &registrar) { typefill::TypefillPlugin::registerWith(registrar); }},
      {lorvo_native_tools::LorvoNativeToolsPlugin::kRegistrarKey,
       &lorvo_native_tools::LorvoNativeToolsPlugin::registerWith},
      {"SecureStoragePlugin", {}},
      {"ChordwatchPlugin",
       [](auto &registrar) { chordwatch::ChordwatchPlugin::registerWith(registrar); }},
      {"PathsPlugin", {}},
      {"PreferencesStorePlugin", {}},
      // The application library opens SQLite itself.
      {"SqlitePlugin", {}},
      {"UrlOpenerPlugin", {}},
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
  const std::vector<PluginEntry> table = pluginTable();
  installPlatformServices(registry.registrarForPlugin(table.front().key).services());
  for (const PluginEntry &entry : table) {
    engine::PluginRegistrar &registrar = registry.registrarForPlugin(entry.key);
    if (entry.registerWith) {
      entry.registerWith(registrar);
    }
  }
}
