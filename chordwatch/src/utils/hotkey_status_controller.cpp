#include "chordwatch/utils/hotkey_status_controller.h"

#include "chordwatch/api/chordwatch.h"

namespace chordwatch {

HotkeyStatusController::HotkeyStatusController() : listen_(Chordwatch::streamHotkeyEvents()) {
  listen_->events.listen(lifetime_,
                         [this](const HotkeyEvent &event) { handleChannelEvent(event); });
}

void HotkeyStatusController::setHotkey(Hotkey newHotkey) {
  hotkey.add(std::move(newHotkey));
  pressedKeys.add(PhysicalKeySet{});
  status.add(HotkeyStatusType::released);
}

runtime::Subscription
HotkeyStatusController::streamHotkeyStatusType(runtime::LifetimeRef owner,
                                               std::function<void(HotkeyStatusType)> onStatus) {
  return status.listen(std::move(owner), [onStatus = std::move(onStatus)](
                                             const HotkeyStatusType &value) { onStatus(value); });
}

KeyEventResult HotkeyStatusController::handleUiKeyEvent(const UiKeyEvent &event) {
  if (hotkey.value() && !hotkey.value()->containsPhysicalKey(event.key)) {
    return KeyEventResult::ignored;
  }
  switch (event.type) {
  case UiKeyEvent::Type::down:
    add(event.key);
    break;
  case UiKeyEvent::Type::up:
    remove(event.key);
    break;
  case UiKeyEvent::Type::repeat:
    break;
  }
  return KeyEventResult::handled;
}

void HotkeyStatusController::handleChannelEvent(const HotkeyEvent &event) {
  if (!event.key) {
    return;
  }
  if (hotkey.value() && !hotkey.value()->containsPhysicalKey(*event.key)) {
    return;
  }
  switch (event.type) {
  case HotkeyEventType::down:
    add(*event.key);
    break;
  case HotkeyEventType::up:
    remove(*event.key);
    break;
  case HotkeyEventType::repeat:
    break;
  }
}

void HotkeyStatusController::add(PhysicalKey key) {
  PhysicalKeySet keys = pressedKeys.value();
  keys.insert(key);
  pressedKeys.add(std::move(keys));
  updateStatus();
}

void HotkeyStatusController::remove(PhysicalKey key) {
  PhysicalKeySet keys = pressedKeys.value();
  keys.erase(key);
  pressedKeys.add(std::move(keys));
  updateStatus();
}

void HotkeyStatusController::updateStatus() {
  // A combination without keys is never pressed.
  const bool active = hotkey.value() && !hotkey.value()->keys.empty() &&
                      hotkey.value()->isActive(pressedKeys.value());
  const HotkeyStatusType next = active ? HotkeyStatusType::pressed : HotkeyStatusType::released;
  if (next != status.value()) {
    status.add(next);
  }
}

} // namespace chordwatch
