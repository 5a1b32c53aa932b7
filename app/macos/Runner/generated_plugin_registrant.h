#pragma once

#include "engine/plugin_registry.h"

// Registers every native plug-in with the engine, in the fixed order of the host's table.
void registerGeneratedPlugins(engine::PluginRegistry &registry);
