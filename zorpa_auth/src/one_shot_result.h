#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace zorpa_auth::detail {

// A value or an error that is set at most once and may be awaited any number of times, before
// or after it is set. Waiters resume on a later turn of the event loop, never inside the call
// that sets the outcome. Main thread only.
template <typename T> class OneShotResult {
public:
  bool isDone() const { return done_; }

  // False (and nothing changes) when an outcome was set before.
  bool complete(T value) {
    if (done_) {
      return false;
    }
    value_ = std::move(value);
    finish();
    return true;
  }
  bool fail(std::exception_ptr error) {
    if (done_) {
      return false;
    }
    error_ = std::move(error);
    finish();
    return true;
  }

  // co_await awaiter: the value, or the error rethrown. Keep the awaiter in a named variable.
  struct Awaiter {
    std::shared_ptr<OneShotResult> result;
    bool await_ready() const noexcept { return result->done_; }
    void await_suspend(std::coroutine_handle<> handle) { result->waiters_.push_back(handle); }
    T await_resume() const {
      if (result->error_) {
        std::rethrow_exception(result->error_);
      }
      return *result->value_;
    }
  };

private:
  void finish() {
    done_ = true;
    for (auto handle : std::exchange(waiters_, {})) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
  }

  bool done_ = false;
  std::optional<T> value_;
  std::exception_ptr error_;
  std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace zorpa_auth::detail
