#pragma once

#include "engine/plugin_registry.h"

namespace lorvo_native_tools {

// The umbrella of the product's native plug-ins: one registrar, under the key
// "LorvoNativeToolsPlugin", serves all of its sub-plug-ins. Never instantiated.
class LorvoNativeToolsPlugin {
public:
  static constexpr const char *kRegistrarKey = "LorvoNativeToolsPlugin";

  LorvoNativeToolsPlugin() = delete;

  // Registers the sub-plug-ins in their fixed order on the one registrar.
  static void registerWith(engine::PluginRegistrar &registrar);
};

} // namespace lorvo_native_tools
