#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace runtime {

// An explicit owner lifetime for subscriptions, timers and posted callbacks that are not tied to
// a QObject. Everything attached to it ends when it is destroyed or `end()` is called; a callback
// attached to an ended lifetime never runs again. Not copyable; main thread only.
class Lifetime {
public:
  Lifetime();
  ~Lifetime();
  Lifetime(const Lifetime &) = delete;
  Lifetime &operator=(const Lifetime &) = delete;

  // Ends everything attached so far. The lifetime can be used again afterwards: what is attached
  // later ends with the next end() or the destructor.
  void end();

  // Runs `onEnd` once when this lifetime ends. Returns an id for `detach`.
  std::uint64_t attach(std::function<void()> onEnd);
  void detach(std::uint64_t id);

  // A nested lifetime that ends with this one (or earlier, by its own `end()`).
  Lifetime &makeChild();

  struct State;
  std::weak_ptr<State> weakState() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

// Names the owner of a subscription: a QObject (usually the widget or component that listens)
// or an explicit Lifetime. Cheap to copy; never keeps the owner alive.
class LifetimeRef {
public:
  LifetimeRef(const QObject *owner);
  LifetimeRef(const Lifetime &owner);

  // False once the owner has been destroyed (or ended). A QObject counts as gone from the start
  // of its QObject destructor.
  bool alive() const;

  // Calls `onEnd` once when the owner ends. The returned function detaches it again; calling it
  // after the owner ended is harmless. Returns a no-op when the owner is already gone (then
  // `onEnd` is not called).
  std::function<void()> watch(std::function<void()> onEnd) const;

private:
  QPointer<const QObject> object_;
  std::weak_ptr<Lifetime::State> lifetime_;
  bool isObject_ = false;
};

} // namespace runtime
