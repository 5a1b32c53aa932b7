/*
 * Implements owner lifetimes: a Lifetime holds a shared State of end callbacks and child
 * lifetimes, and a LifetimeRef holds either a weak pointer to that state or a QPointer to a
 * QObject. Ending runs the callbacks, then destroys the children, whose destructors end them in
 * turn. A reference stays tied to the state it was made from, so once end() swaps in a new state,
 * it reports its owner gone.
 */
#include "runtime/lifetime.h"

#include "runtime/tasks.h"

#include <vector>

namespace runtime {

struct Lifetime::State {
  bool ended = false;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> onEnd;
  std::vector<std::unique_ptr<Lifetime>> children;

  void endAll() {
    ended = true;
    // Callbacks may attach or detach while running; take them one at a time.
    while (!onEnd.empty()) {
      // Extracted before running, so a callback that detaches itself or others finds them gone,
      // and one attached meanwhile still runs in this loop.
      auto node = onEnd.extract(onEnd.begin());
      try {
        node.mapped()();
      } catch (...) {
        reportUncaughtError(std::current_exception(), "the end of a lifetime");
      }
    }
    // Callbacks run before any child ends; the children are moved out, so the state's own list is
    // empty while they end.
    auto ending = std::move(children);
    ending.clear();
  }
};

Lifetime::Lifetime() : state_(std::make_shared<State>()) {}

Lifetime::~Lifetime() {
  state_->endAll();
}

void Lifetime::end() {
  // Swap in a fresh state first: references to the old one see it gone from now on.
  auto old = std::exchange(state_, std::make_shared<State>());
  old->endAll();
}

std::uint64_t Lifetime::attach(std::function<void()> onEnd) {
  const std::uint64_t id = state_->nextId++;
  state_->onEnd.emplace(id, std::move(onEnd));
  return id;
}

void Lifetime::detach(std::uint64_t id) {
  state_->onEnd.erase(id);
}

Lifetime &Lifetime::makeChild() {
  state_->children.push_back(std::make_unique<Lifetime>());
  return *state_->children.back();
}

LifetimeRef::LifetimeRef(const QObject *owner) : object_(owner), isObject_(true) {}

LifetimeRef::LifetimeRef(const Lifetime &owner) : lifetime_(owner.weakState()) {}

bool LifetimeRef::alive() const {
  if (isObject_) {
    return !object_.isNull();
  }
  auto state = lifetime_.lock();
  return state && !state->ended;
}

std::function<void()> LifetimeRef::watch(std::function<void()> onEnd) const {
  // An ended owner drops `onEnd` unrun and hands back a detach that does nothing.
  if (!alive()) {
    return [] {};
  }
  if (isObject_) {
    // The const_cast is there because connect takes a non-const sender.
    auto connection = QObject::connect(const_cast<QObject *>(object_.data()), &QObject::destroyed,
                                       [onEnd = std::move(onEnd)] { onEnd(); });
    return [connection] { QObject::disconnect(connection); };
  }
  auto state = lifetime_.lock();
  // Attaches to the state directly, since a reference holds only the weak state and not the
  // Lifetime.
  const std::uint64_t id = state->nextId++;
  state->onEnd.emplace(id, std::move(onEnd));
  return [weak = lifetime_, id] {
    if (auto state = weak.lock()) {
      state->onEnd.erase(id);
    }
  };
}

} // namespace runtime
