#pragma once

#include "platform/clock/clock_platform.h"
#include "platform/key_events/key_events_platform.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace platform {

// Records every posted event with the time it was posted, in order. Tests make sources or
// events fail, set the flags that sources give, move the pointer, and react to posted events as
// the program in front would.
class SimulatedKeyEventsPlatform : public KeyEventsPlatform {
public:
  struct Posted {
    KeyboardEvent event;
    std::chrono::nanoseconds at;
  };

  explicit SimulatedKeyEventsPlatform(std::shared_ptr<const ClockPlatform> clock);

  std::shared_ptr<KeyEventSource> createSource() override;
  void post(const KeyboardEvent &event) override;
  std::optional<ScreenPoint> pointerLocation() override { return pointer_; }

  void setSourcesAvailable(bool available) { sourcesAvailable_ = available; }
  // The flags that events of new sources start with (the hardware's modifier state).
  void setSourceFlags(std::uint64_t flags) { sourceFlags_ = flags; }
  // Events for this key code cannot be made.
  void failEventsFor(std::uint16_t keyCode) { failingKeys_.insert(keyCode); }
  void setPointerLocation(std::optional<ScreenPoint> point) { pointer_ = point; }
  // Called after each post, as the program in front would take the event.
  void onPosted(std::function<void(const KeyboardEvent &)> handler) {
    onPosted_ = std::move(handler);
  }
  // Also called after each post, before the `onPosted` handler; observers stay for good.
  void addObserver(std::function<void(const KeyboardEvent &)> observer) {
    observers_.push_back(std::move(observer));
  }

  const std::vector<Posted> &posted() const { return posted_; }
  int sourcesCreated() const { return sourcesCreated_; }

private:
  class Source;
  std::shared_ptr<const ClockPlatform> clock_;
  bool sourcesAvailable_ = true;
  std::uint64_t sourceFlags_ = 0;
  std::set<std::uint16_t> failingKeys_;
  std::optional<ScreenPoint> pointer_ = ScreenPoint{};
  std::function<void(const KeyboardEvent &)> onPosted_;
  std::vector<std::function<void(const KeyboardEvent &)>> observers_;
  std::vector<Posted> posted_;
  int sourcesCreated_ = 0;
};

} // namespace platform
