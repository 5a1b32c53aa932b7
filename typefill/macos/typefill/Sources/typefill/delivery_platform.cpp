#include "typefill/delivery_platform.h"

#include "engine/service_registry.h"
#include "platform/seeded_random_source.h"
#include "platform/sim_accessibility.h"
#include "platform/sim_key_event_system.h"
#include "platform/sim_pasteboard.h"
#include "platform/sim_running_applications.h"
#include "platform/sim_system_log.h"
#include "platform/sim_time.h"
#include "platform/system_time.h"

namespace typefill {

std::shared_ptr<DeliveryPlatform> DeliveryPlatform::forBackend(platform::BackendKind kind) {
  auto set = std::make_shared<DeliveryPlatform>();
  if (kind == platform::BackendKind::Sim) {
    auto time = std::make_shared<platform::SimTime>();
    set->pasteboard = std::make_shared<platform::SimPasteboard>();
    set->keyEvents = std::make_shared<platform::SimKeyEventSystem>(time);
    set->accessibility = std::make_shared<platform::SimAccessibility>();
    set->runningApplications = std::make_shared<platform::SimRunningApplications>();
    set->clock = time;
    set->runLoop = time;
    set->random = std::make_shared<platform::SeededRandomSource>(1);
    set->log = std::make_shared<platform::SimSystemLog>();
    return set;
  }
  set->clock = platform::makeSystemClock();
  set->runLoop = platform::makeMainRunLoop();
  set->pasteboard = platform::makeSystemPasteboard(set->runLoop, set->clock);
  set->keyEvents = platform::makeXTestKeyEventSystem(set->runLoop, set->clock);
  set->accessibility = platform::makeX11Accessibility();
  set->runningApplications = platform::makeProcRunningApplications();
  set->random = platform::makeSystemRandomSource();
  set->log = platform::makeSyslogSystemLog();
  return set;
}

std::shared_ptr<DeliveryPlatform> DeliveryPlatform::from(engine::ServiceRegistry &services) {
  if (auto installed = services.find<DeliveryPlatform>()) {
    return installed;
  }
  auto made = forBackend(platform::chosenBackend());
  services.install<DeliveryPlatform>(made);
  return made;
}

} // namespace typefill
