#include "generated_plugin_registrant.h"

#include "chordwatch_plugin.h"
#include "lorvo_native_tools_native/lorvo_native_tools_plugin.h"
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

// The registration table, in its fixed order. The platform plug-ins only obtain their registrar:
// their services come from the backend table, installed before the first plug-in registers. The
// host has no deep-link, context-menu, web-view, device-information, file-open dialog,
// web-authentication, engine-context, analytics, sharing, drag-and-drop or bring-to-front
// plug-ins; the application library calls none of them.
std::vector<PluginEntry> pluginTable() {
  return {
      {"AudioPlayerPlugin", {}},
      {"UpdaterPlugin", {}},
      {"TypefillPlugin",
       [](auto &registrar) { typefill::TypefillPlugin::registerWith(registrar); }},
      {lorvo_native_tools::LorvoNativeToolsPlugin::kRegistrarKey,
       &lorvo_native_tools::LorvoNativeToolsPlugin::registerWith},
      {"FileDialogPlugin", {}},
      {"SecureStoragePlugin", {}},
      {"ChordwatchPlugin",
       [](auto &registrar) { chordwatch::ChordwatchPlugin::registerWith(registrar); }},
      {"WindowPlugin", {}},
      {"PackageInfoPlugin", {}},
      {"PathsPlugin", {}},
      {"AudioRecorderPlugin", {}},
      {"CrashReportingPlugin", {}},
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
