#include "platform/key_events/simulated_key_events_platform.h"

namespace platform {

class SimulatedKeyEventsPlatform::Source : public KeyEventSource {
public:
  Source(std::uint64_t flags, std::set<std::uint16_t> failing)
      : flags_(flags), failing_(std::move(failing)) {}

  std::optional<KeyboardEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override {
    if (failing_.count(keyCode) != 0) {
      return std::nullopt;
    }
    return KeyboardEvent{keyCode, keyDown, flags_, {}};
  }

private:
  std::uint64_t flags_;
  std::set<std::uint16_t> failing_;
};

SimulatedKeyEventsPlatform::SimulatedKeyEventsPlatform(std::shared_ptr<const ClockPlatform> clock)
    : clock_(std::move(clock)) {}

std::shared_ptr<KeyEventSource> SimulatedKeyEventsPlatform::createSource() {
  if (!sourcesAvailable_) {
    return nullptr;
  }
  ++sourcesCreated_;
  return std::make_shared<Source>(sourceFlags_, failingKeys_);
}

void SimulatedKeyEventsPlatform::post(const KeyboardEvent &event) {
  posted_.push_back({event, clock_->now()});
  for (const auto &observer : observers_) {
    observer(event);
  }
  if (onPosted_) {
    onPosted_(event);
  }
}

} // namespace platform
