#include "lorvo_native_tools_native/hotkey_listener_service.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lorvo_native_tools {
namespace {

using platform::KeyEvent;
using platform::keyEventMaskOf;
using platform::KeyEventType;

// The modifier keys that are reported: codes 54 to 62 whose bit (code - 54) is set, which
// leaves out Caps Lock (57); fn (63) and every other code are never reported from a modifier
// change.
constexpr std::uint32_t kReportedModifiers = 0x1F7;

bool isReportedModifier(std::uint16_t keyCode) {
  return keyCode >= 54 && keyCode <= 62 && ((kReportedModifiers >> (keyCode - 54)) & 1U) != 0;
}

} // namespace

HotkeyListenerService::HotkeyListenerService(
    std::shared_ptr<platform::KeyMonitorService> keyMonitors,
    std::shared_ptr<platform::Accessibility> accessibility)
    : keyMonitors_(std::move(keyMonitors)), accessibility_(std::move(accessibility)) {}

HotkeyListenerService::~HotkeyListenerService() {
  monitoredKeyCodes.clear();
  stopMonitoringIfNeeded();
}

void HotkeyListenerService::addListener(std::uint16_t keyCode, Handler handler) {
  handlers[keyCode] = std::move(handler);
  monitoredKeyCodes.insert(keyCode);
  startMonitoringIfNeeded();
}

void HotkeyListenerService::removeListener(std::uint16_t keyCode) {
  handlers.erase(keyCode);
  monitoredKeyCodes.erase(keyCode);
  stopMonitoringIfNeeded();
}

void HotkeyListenerService::startMonitoringIfNeeded() {
  if (globalKeyDownMonitor) {
    return;
  }
  // Without the trust nothing is installed; the next listener tries again.
  if (!accessibility_->isProcessTrusted()) {
    return;
  }
  std::weak_ptr<HotkeyListenerService> weak = weak_from_this();
  auto onGlobal = [weak](void (HotkeyListenerService::*dispatch)(const KeyEvent &)) {
    return [weak, dispatch](const KeyEvent &event) {
      if (auto self = weak.lock()) {
        ((*self).*dispatch)(event);
      }
    };
  };
  auto onLocal = [weak](void (HotkeyListenerService::*dispatch)(const KeyEvent &)) {
    return [weak, dispatch](const KeyEvent &event) {
      if (auto self = weak.lock()) {
        ((*self).*dispatch)(event);
      }
      // The application's windows still receive every key.
      return event;
    };
  };
  const auto down = keyEventMaskOf(KeyEventType::KeyDown);
  const auto up = keyEventMaskOf(KeyEventType::KeyUp);
  const auto flags = keyEventMaskOf(KeyEventType::FlagsChanged);
  using Self = HotkeyListenerService;
  globalKeyDownMonitor = keyMonitors_->addGlobalMonitor(down, onGlobal(&Self::dispatchKeyDown));
  globalKeyUpMonitor = keyMonitors_->addGlobalMonitor(up, onGlobal(&Self::dispatchKeyUp));
  globalFlagsChangedMonitor =
      keyMonitors_->addGlobalMonitor(flags, onGlobal(&Self::dispatchFlagsIfMonitored));
  localKeyDownMonitor = keyMonitors_->addLocalMonitor(down, onLocal(&Self::dispatchKeyDown));
  localKeyUpMonitor = keyMonitors_->addLocalMonitor(up, onLocal(&Self::dispatchKeyUp));
  localFlagsChangedMonitor =
      keyMonitors_->addLocalMonitor(flags, onLocal(&Self::dispatchFlagsIfMonitored));
}

void HotkeyListenerService::stopMonitoringIfNeeded() {
  if (!monitoredKeyCodes.empty()) {
    return;
  }
  for (std::optional<platform::KeyMonitorHandle> *monitor :
       {&globalKeyDownMonitor, &globalKeyUpMonitor, &globalFlagsChangedMonitor,
        &localKeyDownMonitor, &localKeyUpMonitor, &localFlagsChangedMonitor}) {
    if (*monitor) {
      keyMonitors_->removeMonitor(**monitor);
      monitor->reset();
    }
  }
}

void HotkeyListenerService::dispatchKeyDown(const KeyEvent &event) {
  dispatchIfMonitored(event, "down");
}

void HotkeyListenerService::dispatchKeyUp(const KeyEvent &event) {
  dispatchIfMonitored(event, "up");
}

void HotkeyListenerService::dispatchIfMonitored(const KeyEvent &event, const char *type) {
  if (!monitoredKeyCodes.contains(event.keyCode) || !handlers.contains(event.keyCode)) {
    return;
  }
  if (std::string(type) == "down" && event.isRepeat) {
    return;
  }
  queue(event.keyCode, type);
}

void HotkeyListenerService::dispatchFlagsIfMonitored(const KeyEvent &event) {
  if (!monitoredKeyCodes.contains(event.keyCode) || !handlers.contains(event.keyCode)) {
    return;
  }
  if (!isReportedModifier(event.keyCode)) {
    return;
  }
  // The key's own device-dependent flag: set while this very key is held, whatever the other
  // key of its pair does.
  const bool down = (event.modifierFlags & platform::deviceModifierFlagOf(event.keyCode)) != 0;
  queue(event.keyCode, down ? "down" : "up");
}

void HotkeyListenerService::queue(std::uint16_t keyCode, std::string status) {
  QCoreApplication *application = QCoreApplication::instance();
  if (application == nullptr) {
    return;
  }
  QMetaObject::invokeMethod(
      application,
      [handler = handlers.at(keyCode), weak = weak_from_this(), keyCode,
       status = std::move(status)] {
        if (weak.lock()) {
          handler(keyCode, status);
        }
      },
      Qt::QueuedConnection);
}

} // namespace lorvo_native_tools
