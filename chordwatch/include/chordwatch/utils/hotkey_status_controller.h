#pragma once

#include "chordwatch/api/chordwatch_platform.h"
#include "chordwatch/models/hotkey.h"
#include "chordwatch/models/hotkey_event.h"

#include "zorpa_utils/data_subject.h"
#include "runtime/lifetime.h"

#include <functional>
#include <memory>
#include <optional>

namespace chordwatch {

// A key event of the application's own window.
struct UiKeyEvent {
  enum class Type { down, up, repeat };
  Type type = Type::down;
  PhysicalKey key;
};

enum class KeyEventResult { handled, ignored };

// Keeps the pressed keys of one combination and publishes `pressed` while all of them are held
// and `released` otherwise. Key events come from the hotkey channel, which it listens to for
// its whole life, and from the application's window (`handleUiKeyEvent`); a press that arrives
// on both ways counts once. While no combination is set, every key is tracked and the status
// stays `released`. Main thread only.
class HotkeyStatusController {
public:
  HotkeyStatusController();
  HotkeyStatusController(const HotkeyStatusController &) = delete;
  HotkeyStatusController &operator=(const HotkeyStatusController &) = delete;

  // Publishes `hotkey`, then an empty pressed set, then `released`, every time.
  void setHotkey(Hotkey hotkey);

  // The status, the current one first, until `owner` ends.
  runtime::Subscription streamHotkeyStatusType(runtime::LifetimeRef owner,
                                                   std::function<void(HotkeyStatusType)> onStatus);

  // Ignored when a combination is set and does not hold the key.
  KeyEventResult handleUiKeyEvent(const UiKeyEvent &event);

  zorpa_utils::DataSubject<std::optional<Hotkey>> hotkey{std::nullopt};
  // Every change publishes a new set.
  zorpa_utils::DataSubject<PhysicalKeySet> pressedKeys{PhysicalKeySet{}};
  zorpa_utils::DataSubject<HotkeyStatusType> status{HotkeyStatusType::released};

private:
  void handleChannelEvent(const HotkeyEvent &event);
  void add(PhysicalKey key);
  void remove(PhysicalKey key);
  void updateStatus();

  std::unique_ptr<HotkeyEventListen> listen_;
  // Declared last and so destroyed first: no event reaches the holders once they start to go.
  runtime::Lifetime lifetime_;
};

} // namespace chordwatch
