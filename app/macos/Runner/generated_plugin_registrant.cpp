#include "generated_plugin_registrant.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct PluginEntry {
  const char *key;
  // Empty: only the registrar is obtained.
  std::function<void(engine::PluginRegistrar &)> registerWith;
};

// The registration table, in order. Plug-ins join it as they are built.
std::vector<PluginEntry> pluginTable() { return {}; }

} // namespace

void registerGeneratedPlugins(engine::PluginRegistry &registry) {
  for (const PluginEntry &entry : pluginTable()) {
    engine::PluginRegistrar &registrar = registry.registrarForPlugin(entry.key);
    if (entry.registerWith) {
      entry.registerWith(registrar);
    }
  }
}
