#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform::detail {

// One worker thread that runs jobs one at a time in the order they were started; co_await
// job (job = worker.run(fn), a named variable: GCC 12 destroys a lambda temporary inside a co_await
// expression twice) resumes the caller on the main thread with fn's result or exception.
class SerialWorker {
public:
  SerialWorker() { pool_.setMaxThreadCount(1); }
  // Waits for the jobs already started.
  ~SerialWorker() { pool_.waitForDone(); }

  template <typename Fn> class Awaiter {
  public:
    using Result = std::invoke_result_t<Fn &>;
    Awaiter(QThreadPool &pool, Fn fn) : pool_(pool), fn_(std::move(fn)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      pool_.start([this, handle] {
        try {
          if constexpr (std::is_void_v<Result>) {
            fn_();
          } else {
            result_.emplace(fn_());
          }
        } catch (...) {
          error_ = std::current_exception();
        }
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
    QThreadPool &pool_;
    Fn fn_;
    std::conditional_t<std::is_void_v<Result>, Empty, std::optional<Result>> result_;
    std::exception_ptr error_;
  };

  template <typename Fn> Awaiter<Fn> run(Fn fn) { return Awaiter<Fn>(pool_, std::move(fn)); }

private:
  QThreadPool pool_;
};

} // namespace platform::detail
