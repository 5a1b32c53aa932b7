#pragma once

#include "engine/plugin_registry.h"

#include <string>
#include <vector>

// Registers every native plug-in with the engine, in the fixed order of the host's table.
void registerGeneratedPlugins(engine::PluginRegistry &registry);

// The registrar keys of the table, in order.
std::vector<std::string> registeredPluginKeys();
