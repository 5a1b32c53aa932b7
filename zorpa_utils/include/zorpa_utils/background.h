#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zorpa_utils {

// Runs `fn` on a pool thread and resumes the awaiting coroutine on the main thread with fn's
// result (or its exception). `fn` must not touch objects of the main thread. Called on the main
// thread. Keep the awaiter in a named variable (GCC 12 destroys a lambda temporary inside a
// co_await expression twice):
//   auto job = runInBackground([path] { return readAll(path); });
//   QByteArray bytes = co_await job;
template <typename Fn> class BackgroundAwaiter {
public:
  using Result = std::invoke_result_t<Fn &>;

  BackgroundAwaiter(Fn fn, QThreadPool *pool) : fn_(std::move(fn)), pool_(pool) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    pool_->start([this, handle] {
      try {
        if constexpr (std::is_void_v<Result>) {
          fn_();
        } else {
          result_.emplace(fn_());
        }
      } catch (...) {
        error_ = std::current_exception();
      }
      // QCoro frames are not destroyed while suspended, so `handle` is still valid here.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    });
  }

  Result await_resume() {
    if (error_) {
      std::rethrow_exception(error_);
    }
    if constexpr (!std::is_void_v<Result>) {
      return std::move(*result_);
    }
  }

private:
  struct Empty {};
  Fn fn_;
  QThreadPool *pool_;
  std::conditional_t<std::is_void_v<Result>, Empty, std::optional<Result>> result_;
  std::exception_ptr error_;
};

template <typename Fn>
BackgroundAwaiter<Fn> runInBackground(Fn fn, QThreadPool *pool = QThreadPool::globalInstance()) {
  return BackgroundAwaiter<Fn>(std::move(fn), pool);
}

} // namespace zorpa_utils
