#pragma once

#include "engine/service_registry.h"

#include <memory>
#include <utility>

namespace engine {

// Installs `service` under `Interface` for the life of this object. At its end the entry goes,
// unless someone has installed another in its place meanwhile (that one stays). Main thread.
template <typename Interface> class ScopedService {
public:
  explicit ScopedService(std::shared_ptr<Interface> service,
                         ServiceRegistry &services = ServiceRegistry::global())
      : services_(services), service_(std::move(service)) {
    services_.install<Interface>(service_);
  }
  ~ScopedService() { services_.removeIfInstalled<Interface>(service_); }
  ScopedService(const ScopedService &) = delete;
  ScopedService &operator=(const ScopedService &) = delete;

  const std::shared_ptr<Interface> &service() const { return service_; }

private:
  ServiceRegistry &services_;
  std::shared_ptr<Interface> service_;
};

} // namespace engine
