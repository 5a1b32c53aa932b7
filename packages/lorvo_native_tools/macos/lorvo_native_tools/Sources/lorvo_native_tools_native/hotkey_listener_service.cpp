#include "lorvo_native_tools_native/hotkey_listener_service.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lorvo_native_tools {
namespace {

using platform::KeyEvent;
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
    std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors,
    std::shared_ptr<platform::AccessibilityPlatform> accessibility)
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
  if (monitoring) {
    return;
  }
  // Without the trust nothing is listened to; the next listener tries again.
  if (!accessibility_->isProcessTrusted()) {
    return;
  }
  monitoring = std::make_unique<runtime::Lifetime>();
  auto onKey = [this](const KeyEvent &event) { dispatch(event); };
  keyMonitors_->globalKeyEvents().listen(*monitoring, onKey);
  keyMonitors_->localKeyEvents().listen(*monitoring, onKey);
}

void HotkeyListenerService::stopMonitoringIfNeeded() {
  if (monitoredKeyCodes.empty()) {
    monitoring.reset();
  }
}

void HotkeyListenerService::dispatch(const KeyEvent &event) {
  switch (event.type) {
  case KeyEventType::KeyDown:
    dispatchIfMonitored(event, "down");
    return;
  case KeyEventType::KeyUp:
    dispatchIfMonitored(event, "up");
    return;
  case KeyEventType::FlagsChanged:
    dispatchFlagsIfMonitored(event);
    return;
  }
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
