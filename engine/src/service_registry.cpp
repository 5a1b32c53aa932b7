#include "engine/service_registry.h"

namespace engine {

// Defined in the engine's shared library, so the host and the application library, which both
// link it, share this one instance.
ServiceRegistry &ServiceRegistry::global() {
  static ServiceRegistry registry;
  return registry;
}

} // namespace engine
