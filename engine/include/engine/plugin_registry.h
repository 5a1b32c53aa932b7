#pragma once

#include "engine/binary_messenger.h"
#include "engine/service_registry.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// Base of every native plug-in object that a registrar keeps alive.
class Plugin {
public:
  virtual ~Plugin() = default;
};

// Given to a plug-in's static register function. One registrar may serve several plug-ins.
class PluginRegistrar {
public:
  virtual ~PluginRegistrar() = default;
  virtual const std::string &key() const = 0;
  // The host end of the engine's message bus.
  virtual BinaryMessenger &messenger() = 0;
  virtual ServiceRegistry &services() = 0;
  // Keeps the plug-in alive for the run of the engine.
  virtual void addPlugin(std::shared_ptr<Plugin> plugin) = 0;
};

class PluginRegistry {
public:
  virtual ~PluginRegistry() = default;
  // Returns the registrar of `key`, creating it on first request; the keys are recorded in the
  // order of their first request.
  virtual PluginRegistrar &registrarForPlugin(const std::string &key) = 0;
  virtual std::vector<std::string> registeredKeys() const = 0;
};

} // namespace engine
