#include "runtime/clock.h"

#include "runtime/tasks.h"

#include <QTimer>

#include <stdexcept>

namespace runtime {
namespace {

// This shared library is loaded once per process, so the host and the application library it
// loads see the same clock.
std::shared_ptr<Clock> &installedClock() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

} // namespace

void TimerHandle::cancel() {
  if (state_) {
    state_->stop();
  }
}

bool TimerHandle::isActive() const {
  return state_ && state_->active;
}

void TimerHandle::State::fire() {
  if (!active) {
    return;
  }
  if (!owner.alive()) {
    stop();
    return;
  }
  // A copy: the callback may cancel its own timer, which releases the stored one.
  std::function<void()> run = callback;
  if (!repeats) {
    stop();
  }
  try {
    run();
  } catch (...) {
    reportUncaughtError(std::current_exception(), "a timer");
  }
}

void TimerHandle::State::stop() {
  if (!active) {
    return;
  }
  active = false;
  if (auto detach = std::exchange(detachOwner, nullptr)) {
    detach();
  }
  if (auto cancel = std::exchange(disarm, nullptr)) {
    cancel();
  }
  callback = nullptr;
}

TimerHandle Clock::start(std::shared_ptr<TimerHandle::State> state, const LifetimeRef &owner) {
  if (!owner.alive()) {
    state->active = false;
    state->callback = nullptr;
    return TimerHandle(state);
  }
  // The timer stops when its owner dies.
  std::weak_ptr<TimerHandle::State> weak = state;
  state->detachOwner = owner.watch([weak] {
    if (auto s = weak.lock()) {
      s->detachOwner = nullptr;
      s->stop();
    }
  });
  schedule(state);
  return TimerHandle(state);
}

TimerHandle Clock::singleShot(Duration delay, LifetimeRef owner, std::function<void()> fn) {
  auto state = std::make_shared<TimerHandle::State>(std::max(delay, Duration(0)), false, owner,
                                                    std::move(fn));
  return start(std::move(state), owner);
}

TimerHandle Clock::repeating(Duration interval, LifetimeRef owner, std::function<void()> fn) {
  if (interval <= Duration(0)) {
    throw std::invalid_argument("A repeating timer needs an interval above zero");
  }
  auto state = std::make_shared<TimerHandle::State>(interval, true, owner, std::move(fn));
  return start(std::move(state), owner);
}

void Clock::DelayAwaiter::await_suspend(std::coroutine_handle<> handle) {
  // Tied to this awaiter: should the coroutine frame go away while waiting, the timer goes too.
  clock_.singleShot(delay_, *lifetime_, [handle] { handle.resume(); });
}

Clock &Clock::current() {
  return *installedClock();
}

std::shared_ptr<Clock> Clock::currentShared() {
  return installedClock();
}

std::shared_ptr<Clock> Clock::setCurrent(std::shared_ptr<Clock> clock) {
  if (!clock) {
    clock = std::make_shared<SystemClock>();
  }
  return std::exchange(installedClock(), std::move(clock));
}

Clock::SteadyTime SystemClock::steadyNow() const {
  return std::chrono::steady_clock::now();
}

Clock::WallTime SystemClock::wallNow() const {
  return std::chrono::system_clock::now();
}

void SystemClock::schedule(const std::shared_ptr<TimerHandle::State> &state) {
  auto *timer = new QTimer();
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(!state->repeats);
  timer->setInterval(state->interval);
  // The timer keeps the state alive while armed; stop() breaks the cycle by disarming.
  QObject::connect(timer, &QTimer::timeout, timer, [state] { state->fire(); });
  state->disarm = [timer] {
    timer->stop();
    timer->deleteLater();
  };
  timer->start();
}

} // namespace runtime
