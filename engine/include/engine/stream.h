#pragma once

#include "engine/async.h"
#include "engine/engine_logging.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace engine {

// Ends one listen of a `Stream` when destroyed or cancelled. Movable, not copyable; harmless
// after the stream is gone. Main thread only.
class StreamSubscription {
public:
  StreamSubscription() = default;
  explicit StreamSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~StreamSubscription() { cancel(); }
  StreamSubscription(StreamSubscription &&other) noexcept
      : cancel_(std::exchange(other.cancel_, nullptr)) {}
  StreamSubscription &operator=(StreamSubscription &&other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  StreamSubscription(const StreamSubscription &) = delete;
  StreamSubscription &operator=(const StreamSubscription &) = delete;

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) {
      cancel();
    }
  }
  bool active() const { return static_cast<bool>(cancel_); }

private:
  std::function<void()> cancel_;
};

// The push stream of the platform services (level readings, device lists, attach and detach,
// key events, reports). Values may be published from any thread; each listener receives, on the
// main thread through the event loop and never inside `publish`, every value published after it
// started listening, in publication order. A listen ends when its subscription is dropped or
// cancelled, or when its owner QObject is destroyed; after that its callback never runs again.
// A callback that throws is logged and does not stop the others. Listening and cancelling happen
// on the main thread.
template <typename T> class Stream {
public:
  Stream() : state_(std::make_shared<State>()) {}
  ~Stream() = default;
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;

  [[nodiscard]] StreamSubscription listen(std::function<void(const T &)> onValue) {
    return listen(nullptr, std::move(onValue));
  }
  // With `owner`: the listen also ends when `owner` is destroyed.
  [[nodiscard]] StreamSubscription listen(const QObject *owner,
                                          std::function<void(const T &)> onValue) {
    std::uint64_t id = 0;
    {
      std::lock_guard lock(state_->mutex);
      id = ++state_->nextListenerId;
      state_->listeners.emplace(
          id, Listener{QPointer<const QObject>(owner), owner != nullptr,
                       std::make_shared<std::function<void(const T &)>>(std::move(onValue)),
                       state_->published});
    }
    std::weak_ptr<State> weak = state_;
    return StreamSubscription([weak, id] {
      if (auto state = weak.lock()) {
        std::lock_guard lock(state->mutex);
        state->listeners.erase(id);
      }
    });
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

  // The number of listens that have not ended (an owner destroyed counts as ended).
  std::size_t listenerCount() const {
    std::lock_guard lock(state_->mutex);
    std::size_t count = 0;
    for (const auto &[id, listener] : state_->listeners) {
      if (!listener.hasOwner || listener.owner) {
        ++count;
      }
    }
    return count;
  }

private:
  struct Listener {
    QPointer<const QObject> owner;
    bool hasOwner = false;
    std::shared_ptr<std::function<void(const T &)>> onValue;
    std::uint64_t listenedAfter = 0; // the publication count when the listen started
  };
  struct State {
    mutable std::mutex mutex;
    std::uint64_t nextListenerId = 0;
    std::uint64_t published = 0;
    std::map<std::uint64_t, Listener> listeners;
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
      {
        // A listener cancelled by an earlier callback of this same delivery is skipped.
        std::lock_guard lock(state.mutex);
        if (state.listeners.count(id) == 0) {
          continue;
        }
      }
      if (listener.hasOwner && !listener.owner) {
        std::lock_guard lock(state.mutex);
        state.listeners.erase(id);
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

  std::shared_ptr<State> state_;
};

} // namespace engine
