#pragma once

#include "typefill_native/delivery_platform.h"

#include "engine/codec.h"
#include "engine/engine.h"
#include "engine/service_registry.h"
#include "platform/system_log/simulated_system_log_platform.h"

#include <QCoroTask>

#include <memory>
#include <ostream>
#include <string>

namespace typefill_x11 {

// A way a dictation's text goes to the program in front: a channel and its method.
struct DeliveryPath {
  const char *name;
  const char *channel;
  const char *method;
  bool viaClipboard;
};

// Names the path in the messages of failed cases.
void PrintTo(const DeliveryPath &path, std::ostream *out);

// The X11 delivery set with both paste plug-ins registered on an engine of its own, and a
// simulated log that tests read.
struct X11DeliveryEngine {
  X11DeliveryEngine();

  // Calls the path's method with `text` through the application end of its channel.
  QCoro::Task<engine::Value> deliver(const DeliveryPath &path, const std::string &text);

  std::shared_ptr<platform::SimulatedSystemLogPlatform> log =
      std::make_shared<platform::SimulatedSystemLogPlatform>();
  std::shared_ptr<typefill::DeliveryPlatform> platform;
  engine::ServiceRegistry services;
  engine::Engine engine{services};
};

} // namespace typefill_x11
