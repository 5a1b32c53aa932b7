#pragma once

#include "runtime/lifetime.h"

#include <functional>
#include <memory>
#include <utility>

namespace runtime {

// Handle of one listener of a DataSubject or an engine::Stream. Copies refer to the same
// subscription; dropping the handle does not end it (its owner's lifetime does), `cancel()` ends
// it at once.
class Subscription {
public:
  struct State {
    bool active = true;
    std::function<void()> detachOwner;
    std::function<void()> removeFromSubject;
    void end() {
      if (!active) {
        return;
      }
      active = false;
      auto detach = std::move(detachOwner);
      auto remove = std::move(removeFromSubject);
      if (detach) {
        detach();
      }
      if (remove) {
        remove();
      }
    }
  };

  // The state of a new listen that ends when `owner` ends; already ended when the owner is gone.
  // The source keeps the state and sets `removeFromSubject`, which runs once when it ends. Main
  // thread.
  static std::shared_ptr<State> ownedBy(const LifetimeRef &owner);
  // Ends `state` because its source goes away: the source is not called back.
  static void endBySource(State &state) {
    state.removeFromSubject = nullptr;
    state.end();
  }

  Subscription() = default;
  explicit Subscription(std::weak_ptr<State> state) : state_(std::move(state)) {}

  // Ends the subscription: no value is delivered to it afterwards, even one already queued.
  void cancel() {
    if (auto state = state_.lock()) {
      state->end();
    }
  }
  bool isActive() const {
    auto state = state_.lock();
    return state && state->active;
  }

private:
  std::weak_ptr<State> state_;
};

} // namespace runtime
