#include "zorpa_components/async_result.h"

#include <QCoreApplication>
#include <QTimer>

namespace zorpa_components {

std::shared_ptr<AsyncResult> AsyncResult::create() {
  return std::shared_ptr<AsyncResult>(new AsyncResult());
}

bool AsyncResult::complete(std::any value) {
  if (completed_) {
    return false;
  }
  completed_ = true;
  value_ = std::move(value);
  // Resume on the loop so that the waiting code never runs inside the closing call.
  for (const std::coroutine_handle<> waiter : std::exchange(waiters_, {})) {
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
  }
  return true;
}

// Holds the result by a plain pointer: the waiting coroutine keeps it alive through `self`.
struct AsyncResult::Awaiter {
  explicit Awaiter(AsyncResult *owner) : result(owner) {}
  AsyncResult *result;
  bool await_ready() const noexcept { return result->completed_; }
  void await_suspend(std::coroutine_handle<> handle) noexcept {
    result->waiters_.push_back(handle);
  }
  std::any await_resume() { return result->value_; }
};

QCoro::Task<std::any> AsyncResult::wait() {
  std::shared_ptr<AsyncResult> self = shared_from_this();
  Awaiter awaiter(self.get());
  std::any value = co_await awaiter;
  co_return value;
}

} // namespace zorpa_components
