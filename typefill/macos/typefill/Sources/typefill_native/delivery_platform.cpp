#include "typefill_native/delivery_platform.h"

#include "engine/service_registry.h"

#include <stdexcept>
#include <string>

namespace typefill {

std::shared_ptr<DeliveryPlatform> DeliveryPlatform::from(engine::ServiceRegistry &services) {
  if (auto installed = services.find<DeliveryPlatform>()) {
    return installed;
  }
  auto set = std::make_shared<DeliveryPlatform>();
  set->pasteboard = services.find<platform::PasteboardPlatform>();
  set->keyEvents = services.find<platform::KeyEventsPlatform>();
  set->accessibility = services.find<platform::AccessibilityPlatform>();
  set->runningApplications = services.find<platform::RunningAppsPlatform>();
  set->clock = services.find<platform::ClockPlatform>();
  set->runLoop = services.find<platform::RunLoopPlatform>();
  set->random = services.find<platform::RandomPlatform>();
  set->log = services.find<platform::SystemLogPlatform>();
  set->focusedWindow = services.find<platform::FocusedWindowPlatform>();
  if (const auto primary = services.find<platform::PrimarySelection>()) {
    set->primarySelection = primary->pasteboard;
  }
  std::string missing;
  const auto note = [&missing](bool present, const char *name) {
    if (!present) {
      missing += missing.empty() ? name : std::string(", ") + name;
    }
  };
  note(set->pasteboard != nullptr, "pasteboard");
  note(set->keyEvents != nullptr, "key events");
  note(set->accessibility != nullptr, "accessibility");
  note(set->runningApplications != nullptr, "running applications");
  note(set->clock != nullptr, "clock");
  note(set->runLoop != nullptr, "run loop");
  note(set->random != nullptr, "random source");
  note(set->log != nullptr, "system log");
  if (!missing.empty()) {
    throw std::logic_error("typefill: the platform services are not installed (" + missing +
                           "); the host installs them before its plug-ins");
  }
  services.install<DeliveryPlatform>(set);
  return set;
}

} // namespace typefill
