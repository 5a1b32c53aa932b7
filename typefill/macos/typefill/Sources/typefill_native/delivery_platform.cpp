#include "typefill_native/delivery_platform.h"

#include "engine/service_registry.h"
#include "platform/accessibility/simulated_accessibility.h"
#include "platform/accessibility/x11_accessibility.h"
#include "platform/key_events/simulated_key_event_system.h"
#include "platform/key_events/xtest_key_event_system.h"
#include "platform/pasteboard/clipboard_pasteboard.h"
#include "platform/pasteboard/simulated_pasteboard.h"
#include "platform/run_loop/seeded_random_source.h"
#include "platform/run_loop/simulated_time.h"
#include "platform/run_loop/system_time.h"
#include "platform/running_apps/proc_running_applications.h"
#include "platform/running_apps/simulated_running_applications.h"
#include "platform/system_log/simulated_system_log.h"
#include "platform/system_log/syslog_system_log.h"

namespace typefill {

namespace {

std::shared_ptr<DeliveryPlatform> assembled(engine::ServiceRegistry &services) {
  auto set = std::make_shared<DeliveryPlatform>();
  set->pasteboard = services.find<platform::Pasteboard>();
  set->keyEvents = services.find<platform::KeyEventSystem>();
  set->accessibility = services.find<platform::Accessibility>();
  set->runningApplications = services.find<platform::RunningApplications>();
  set->clock = services.find<platform::Clock>();
  set->runLoop = services.find<platform::RunLoop>();
  set->random = services.find<platform::RandomSource>();
  set->log = services.find<platform::SystemLog>();
  const bool complete = set->pasteboard && set->keyEvents && set->accessibility &&
                        set->runningApplications && set->clock && set->runLoop &&
                        set->random && set->log;
  return complete ? set : nullptr;
}

} // namespace

std::shared_ptr<DeliveryPlatform> DeliveryPlatform::forBackend(platform::BackendKind kind) {
  auto set = std::make_shared<DeliveryPlatform>();
  if (kind == platform::BackendKind::Simulated) {
    auto time = std::make_shared<platform::SimulatedTime>();
    set->pasteboard = std::make_shared<platform::SimulatedPasteboard>();
    set->keyEvents = std::make_shared<platform::SimulatedKeyEventSystem>(time);
    set->accessibility = std::make_shared<platform::SimulatedAccessibility>();
    set->runningApplications = std::make_shared<platform::SimulatedRunningApplications>();
    set->clock = time;
    set->runLoop = time;
    set->random = std::make_shared<platform::SeededRandomSource>(1);
    set->log = std::make_shared<platform::SimulatedSystemLog>();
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
  // Assembled from the services the host installed (its backend table); without a host (a test
  // on a bare registry) a set of the chosen backend.
  auto set = assembled(services);
  if (!set) {
    set = forBackend(platform::chosenBackend());
  }
  services.install<DeliveryPlatform>(set);
  return set;
}

} // namespace typefill
