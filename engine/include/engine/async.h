#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// The one asynchronous layer of the process, shared by the engine, the platform services and
// the application libraries: a one-shot result that resumes its waiters on the event loop, and
// `runOn` for work that must leave the loop.
//
// Coroutine rules, kept here so that callers need not repeat them: keep a task or awaiter in a
// named local before `co_await` (GCC 12 destroys some temporaries of a `co_await` operand twice;
// engine/tests/gcc_coroutine_temporaries shows which, and fails once a GCC no longer does);
// `co_return` a local, never a member (QCoro 0.8 moves from what `co_return` names).
namespace engine {

// Runs `task` on the main thread on a later turn of the event loop. Safe from any thread. Does
// nothing once the application object is gone.
inline void postToMainThread(std::function<void()> task) {
  if (QCoreApplication *app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
  }
}

namespace detail {
struct NoValue {};
template <typename T> using StoredValue = std::conditional_t<std::is_void_v<T>, NoValue, T>;
} // namespace detail

// A value (or an error) that is set at most once and may be awaited any number of times, before
// or after it is set. A cheap handle to shared state: copies refer to the same result, so the
// producer keeps one copy and the waiters another.
//
// `complete` and `fail` may be called from any thread; waiters always resume on the main thread
// on a later turn of the event loop, never inside the call that sets the outcome. A waiter that
// comes after the outcome was set goes on at once. `wait` is called on the main thread.
template <typename T> class OneShotResult {
  using Stored = detail::StoredValue<T>;

public:
  OneShotResult() : state_(std::make_shared<State>()) {}

  // False (and nothing changes) when an outcome was set before.
  template <typename U = T>
  requires(!std::is_void_v<U>) bool complete(U value) const {
    return settle([&](State &state) { state.value.emplace(std::move(value)); });
  }
  template <typename U = T>
  requires std::is_void_v<U>
  bool complete() const {
    return settle([](State &state) { state.value.emplace(); });
  }
  bool fail(std::exception_ptr error) const {
    return settle([&](State &state) { state.error = std::move(error); });
  }

  bool isDone() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
  }

  // The value (a copy), or the error rethrown.
  QCoro::Task<T> wait() const {
    std::shared_ptr<State> state = state_; // keeps the result alive while suspended
    Awaiter awaiter{state.get()};
    if constexpr (std::is_void_v<T>) {
      co_await awaiter;
    } else {
      T value = co_await awaiter;
      co_return value;
    }
  }

private:
  struct State {
    std::mutex mutex;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

  struct Awaiter {
    State *state;
    bool await_ready() const {
      std::lock_guard lock(state->mutex);
      return state->done;
    }
    bool await_suspend(std::coroutine_handle<> handle) const {
      std::lock_guard lock(state->mutex);
      if (state->done) {
        return false; // settled between await_ready and here: go on at once
      }
      state->waiters.push_back(handle);
      return true;
    }
    T await_resume() const {
      // Once done, value and error never change again, so no lock is needed to read them.
      if (state->error) {
        std::rethrow_exception(state->error);
      }
      if constexpr (!std::is_void_v<T>) {
        return *state->value;
      }
    }
  };

  template <typename Set> bool settle(Set set) const {
    std::vector<std::coroutine_handle<>> waiters;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->done) {
        return false;
      }
      set(*state_);
      state_->done = true;
      waiters = std::exchange(state_->waiters, {});
    }
    for (std::coroutine_handle<> handle : waiters) {
      // QCoro frames are not destroyed while suspended, so `handle` is valid when this runs.
      postToMainThread([handle] { handle.resume(); });
    }
    return true;
  }

  std::shared_ptr<State> state_;
};

// Runs `fn` on a thread of `pool` and resumes the awaiting coroutine on the main thread with
// fn's result, or rethrows its exception there. `fn` must not touch objects of the main thread;
// it is moved to the pool thread and destroyed there. Called on the main thread.
//   QCoro::Task<QByteArray> reading = engine::runOn(pool, [path] { return readAll(path); });
//   QByteArray bytes = co_await std::move(reading);
template <typename Fn> QCoro::Task<std::invoke_result_t<Fn &>> runOn(QThreadPool *pool, Fn fn) {
  using Result = std::invoke_result_t<Fn &>;
  OneShotResult<Result> result;
  // Shared so that a move-only `fn` fits in the pool's copyable job.
  auto job = std::make_shared<Fn>(std::move(fn));
  pool->start([result, job] {
    try {
      if constexpr (std::is_void_v<Result>) {
        (*job)();
        result.complete();
      } else {
        result.complete((*job)());
      }
    } catch (...) {
      result.fail(std::current_exception());
    }
  });
  QCoro::Task<Result> waiting = result.wait();
  if constexpr (std::is_void_v<Result>) {
    co_await std::move(waiting);
  } else {
    Result value = co_await std::move(waiting);
    co_return value;
  }
}

// `runOn` with Qt's global thread pool.
template <typename Fn> QCoro::Task<std::invoke_result_t<Fn &>> runInBackground(Fn fn) {
  return runOn(QThreadPool::globalInstance(), std::move(fn));
}

} // namespace engine
