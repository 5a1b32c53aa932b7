#pragma once

#include "chordwatch/api/chordwatch_platform.h"

// Tests install the fake for their life with engine::ScopedService<ChordwatchPlatform>.
#include "engine/scoped_service.h"

#include <memory>
#include <vector>

namespace chordwatch {

// A ChordwatchPlatform for tests: events are sent to every listen that is still open, as the
// channel would deliver them.
class FakeChordwatchPlatform : public ChordwatchPlatform {
public:
  std::unique_ptr<HotkeyEventListen> streamHotkeyEvents() override {
    auto listen = std::make_unique<Listen>(state_);
    state_->open.push_back(listen.get());
    return listen;
  }

  void send(const HotkeyEvent &event) {
    for (HotkeyEventListen *listen : state_->open) {
      listen->events.publish(event);
    }
  }

  std::size_t openListens() const { return state_->open.size(); }

private:
  struct State {
    std::vector<HotkeyEventListen *> open;
  };
  class Listen : public HotkeyEventListen {
  public:
    explicit Listen(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~Listen() override { std::erase(state_->open, this); }

  private:
    std::shared_ptr<State> state_;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace chordwatch
