/*
 * Builds subscription state tied to an owner: the owner's end ends the state, and an owner already
 * gone yields a state that is already inactive.
 */
#include "runtime/subscription.h"

namespace runtime {

std::shared_ptr<Subscription::State> Subscription::ownedBy(const LifetimeRef &owner) {
  auto state = std::make_shared<State>();
  if (!owner.alive()) {
    state->active = false;
    return state;
  }
  std::weak_ptr<State> weak = state;
  state->detachOwner = owner.watch([weak] {
    if (auto ending = weak.lock()) {
      ending->detachOwner = nullptr;
      ending->end();
    }
  });
  return state;
}

} // namespace runtime
