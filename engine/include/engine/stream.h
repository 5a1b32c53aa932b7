#pragma once

#include "engine/async.h"
#include "engine/engine_logging.h"

#include "runtime/lifetime.h"
#include "runtime/subscription.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace engine {

// The push stream of the platform services (level readings, device lists, attach and detach,
// key events, reports). Values may be published from any thread; each listener receives, on the
// main thread through the event loop and never inside `publish`, every value published after it
// started listening, in publication order. Every listen names its owner, as a DataSubject's
// does; it ends when the owner ends, at `Subscription::cancel()` or when the stream is destroyed,
// and after that its callback never runs again, not even for values already published. Dropping
// the returned handle does not end it. A callback that throws is logged and does not stop the
// others. Listening and cancelling happen on the main thread.
template <typename T> class Stream {
public:
  using Callback = std::function<void(const T &)>;

  Stream() : state_(std::make_shared<State>()) {}
  // `onListened(true)` runs when the first listen starts and `onListened(false)` when the last
  // one ends (not when the stream is destroyed), so that a source reads only while somebody
  // listens. Main thread.
  explicit Stream(std::function<void(bool listened)> onListened) : Stream() {
    state_->onListened = std::move(onListened);
  }
  ~Stream() { endAll(); }
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;

  runtime::Subscription listen(runtime::LifetimeRef owner, Callback onValue) {
    auto subscription = runtime::Subscription::ownedBy(owner);
    if (!subscription->active) {
      return runtime::Subscription(subscription);
    }
    std::uint64_t id = 0;
    bool first = false;
    {
      std::lock_guard lock(state_->mutex);
      id = ++state_->nextListenerId;
      state_->listeners.emplace(id, Listener{subscription,
                                             std::make_shared<Callback>(std::move(onValue)),
                                             std::move(owner), state_->published});
      first = state_->listeners.size() == 1;
    }
    std::weak_ptr<State> weak = state_;
    subscription->removeFromSubject = [weak, id] {
      if (auto state = weak.lock()) {
        bool last = false;
        {
          typename std::map<std::uint64_t, Listener>::node_type removed;
          std::lock_guard lock(state->mutex);
          removed = state->listeners.extract(id);
          last = !removed.empty() && state->listeners.empty();
        }
        if (last && state->onListened) {
          state->onListened(false);
        }
      }
    };
    if (first && state_->onListened) {
      state_->onListened(true);
    }
    return runtime::Subscription(subscription);
  }

  void publish(T value) {
    std::uint64_t sequence = 0;
    {
      std::lock_guard lock(state_->mutex);
      sequence = ++state_->published;
    }
    std::weak_ptr<State> weak = state_;
    postToMainThread([weak, sequence, value = std::move(value)] {
      if (auto state = weak.lock()) {
        deliver(*state, sequence, value);
      }
    });
  }

  // The number of listens that have not ended. Main thread.
  std::size_t listenerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->listeners.size();
  }

private:
  struct Listener {
    std::shared_ptr<runtime::Subscription::State> subscription;
    std::shared_ptr<Callback> onValue;
    runtime::LifetimeRef owner;
    std::uint64_t listenedAfter = 0; // the publication count when the listen started
  };
  struct State {
    mutable std::mutex mutex;
    std::uint64_t nextListenerId = 0;
    std::uint64_t published = 0;
    std::map<std::uint64_t, Listener> listeners;
    std::function<void(bool)> onListened; // set before the first listen, then only read
  };

  static void deliver(State &state, std::uint64_t sequence, const T &value) {
    std::map<std::uint64_t, Listener> snapshot;
    {
      std::lock_guard lock(state.mutex);
      snapshot = state.listeners;
    }
    for (const auto &[id, listener] : snapshot) {
      if (listener.listenedAfter >= sequence) {
        continue; // started listening after this value was published
      }
      // A listener ended by an earlier callback of this same delivery, or whose owner is going
      // (a QObject in its destructor), is skipped.
      if (!listener.subscription->active || !listener.owner.alive()) {
        continue;
      }
      try {
        (*listener.onValue)(value);
      } catch (const std::exception &error) {
        qCWarning(lcEngine, "engine::Stream: a listener raised an exception: %s", error.what());
      } catch (...) {
        qCWarning(lcEngine, "engine::Stream: a listener raised an unknown exception");
      }
    }
  }

  void endAll() {
    std::map<std::uint64_t, Listener> ending;
    {
      std::lock_guard lock(state_->mutex);
      ending.swap(state_->listeners);
    }
    for (auto &[id, listener] : ending) {
      runtime::Subscription::endBySource(*listener.subscription);
    }
  }

  std::shared_ptr<State> state_;
};

} // namespace engine
