#pragma once

#include "engine/service_registry.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

// The client of a plug-in's channels that is installed in the global service registry: the
// application entry installs one per plug-in together with the application messenger and
// removes them when that engine ends; a test installs its own. Throws std::runtime_error naming
// `plugin` when none is installed (no engine runs for the application). Main thread.
template <typename Client> std::shared_ptr<Client> installedChannelClient(const char *plugin) {
  std::shared_ptr<Client> client = ServiceRegistry::global().find<Client>();
  if (!client) {
    throw std::runtime_error(std::string(plugin) + ": no application messenger is installed");
  }
  return client;
}

} // namespace engine
