#pragma once

#include "engine/service_registry.h"
#include "platform/backend_choice/backend_choice.h"

#include <vector>

// The host's backend table: for every platform area, the services it installs into the engine's
// service registry with the Linux backend; the simulated choice installs the one simulated
// platform (`platform::SimulatedPlatform`) instead. This is the one place that chooses a backend;
// application libraries and plug-ins find the services in the registry.
struct PlatformArea {
  const char *name;
  void (*installLinux)(engine::ServiceRegistry &services);
};

// Every area, in installation order (an area may use what an earlier one installed).
const std::vector<PlatformArea> &platformAreas();

// Installs the services of every area with the `kind` backend. A service already installed (by a
// test) is kept. Runs before any plug-in registers. Main thread.
void installPlatformServices(engine::ServiceRegistry &services,
                             platform::BackendKind kind = platform::chosenBackend());
