#pragma once

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "engine/service_registry.h"

#include <memory>

namespace engine {

// The engine: the message bus with its two ends, the plug-in registry and the service registry.
// Lives on the main thread.
class Engine : public PluginRegistry {
public:
  explicit Engine(ServiceRegistry &services = ServiceRegistry::global());
  ~Engine() override;
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

  BinaryMessenger &appMessenger();
  BinaryMessenger &hostMessenger();
  ServiceRegistry &services();

  PluginRegistrar &registrarForPlugin(const std::string &key) override;
  std::vector<std::string> registeredKeys() const override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace engine
