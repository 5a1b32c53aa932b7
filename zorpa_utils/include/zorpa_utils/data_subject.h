#pragma once

#include "runtime/delivery_queue.h"
#include "runtime/lifetime.h"
#include "runtime/subscription.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zorpa_utils {

// Observable holder of one current value.
//
// `value()` is the new value as soon as `add` returns. Listeners receive values later, after the
// publishing code has returned to the event loop, in publication order, each value once (also
// when a listener publishes in turn). A new listener receives the current value first, then every
// later one; a listener that subscribes after several `add`s receives only the latest of them.
// Equal values are delivered again (no de-duplication).
//
// Every listener names its owner; when the owner dies (or the subject is destroyed) the
// subscription ends and its callback never runs again, even for values already queued.
// Not copyable; main thread only.
template <typename T> class DataSubject {
public:
  using Callback = std::function<void(const T &)>;

  explicit DataSubject(T seed) : core_(std::make_shared<Core>(std::move(seed))) {}
  ~DataSubject() { core_->endAll(); }
  DataSubject(const DataSubject &) = delete;
  DataSubject &operator=(const DataSubject &) = delete;

  const T &value() const { return *core_->current; }

  // Publishes `value`. Ignored after `close()`.
  void add(T value) {
    if (core_->closed) {
      return;
    }
    core_->current = std::make_shared<const T>(std::move(value));
    for (const auto &listener : std::vector(core_->listeners)) {
      Core::queue(listener, core_->current);
    }
  }

  // Subscribes `callback` to the current value and every later one.
  runtime::Subscription listen(runtime::LifetimeRef owner, Callback callback) {
    return subscribe(std::move(owner), std::move(callback), true);
  }
  // Subscribes `callback` to values published from now on only.
  runtime::Subscription listenChanges(runtime::LifetimeRef owner, Callback callback) {
    return subscribe(std::move(owner), std::move(callback), false);
  }

  // Nothing is published afterwards; values already published are still delivered. A listen
  // after close gets no value.
  void close() { core_->closed = true; }
  bool isClosed() const { return core_->closed; }

  std::size_t listenerCount() const { return core_->listeners.size(); }

private:
  struct Listener {
    std::shared_ptr<runtime::Subscription::State> subscription;
    Callback callback;
    runtime::LifetimeRef owner;
  };

  struct Core {
    explicit Core(T seed) : current(std::make_shared<const T>(std::move(seed))) {}
    std::shared_ptr<const T> current;
    std::vector<std::shared_ptr<Listener>> listeners;
    bool closed = false;

    static void queue(const std::shared_ptr<Listener> &listener, std::shared_ptr<const T> value) {
      // Weak: a delivery still queued when its listener or subject goes away does nothing.
      runtime::detail::enqueueDelivery([weak = std::weak_ptr<Listener>(listener), value = std::move(value)] {
        auto target = weak.lock();
        if (!target || !target->subscription->active || !target->owner.alive()) {
          return;
        }
        // Keep the callback alive while it runs, even if it cancels its own subscription.
        auto keep = target;
        keep->callback(*value);
      });
    }

    void remove(const Listener *listener) {
      std::erase_if(listeners, [listener](const auto &l) { return l.get() == listener; });
    }

    void endAll() {
      auto all = std::move(listeners);
      listeners.clear();
      for (const auto &listener : all) {
        runtime::Subscription::endBySource(*listener->subscription);
      }
    }
  };

  runtime::Subscription subscribe(runtime::LifetimeRef owner, Callback callback, bool replayCurrent) {
    auto subscription = runtime::Subscription::ownedBy(owner);
    if (core_->closed) {
      subscription->end();
    }
    if (!subscription->active) {
      return runtime::Subscription(subscription);
    }
    auto listener = std::make_shared<Listener>(Listener{subscription, std::move(callback), owner});
    std::weak_ptr<Core> weakCore = core_;
    const Listener *raw = listener.get();
    subscription->removeFromSubject = [weakCore, raw] {
      if (auto core = weakCore.lock()) {
        core->remove(raw);
      }
    };
    core_->listeners.push_back(listener);
    if (replayCurrent) {
      Core::queue(listener, core_->current);
    }
    return runtime::Subscription(subscription);
  }

  std::shared_ptr<Core> core_;
};

} // namespace zorpa_utils
