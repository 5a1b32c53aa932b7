#pragma once

#include <QCoroTask>

#include <any>
#include <coroutine>
#include <memory>
#include <vector>

namespace zorpa_components {

// A one-time result that a coroutine can wait for: a route's or an overlay entry's closing
// value. `complete` stores the value; every waiting coroutine resumes on a later turn of the event
// loop, never inside `complete`. Main thread only.
class AsyncResult : public std::enable_shared_from_this<AsyncResult> {
public:
  static std::shared_ptr<AsyncResult> create();

  // The first call wins; later calls are ignored. Returns whether this call completed it.
  bool complete(std::any value);
  bool isCompleted() const { return completed_; }

  // Completes with the value given to `complete`. Keeps the result alive while it waits.
  QCoro::Task<std::any> wait();

private:
  AsyncResult() = default;
  struct Awaiter;
  bool completed_ = false;
  std::any value_;
  std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace zorpa_components
