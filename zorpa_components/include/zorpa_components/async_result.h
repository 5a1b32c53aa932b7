#pragma once

#include "engine/async.h"

#include <QCoroTask>

#include <any>
#include <memory>

namespace zorpa_components {

// A one-time result that a coroutine can wait for: a route's or an overlay entry's closing
// value. `complete` stores the value; every waiting coroutine resumes on a later turn of the event
// loop, never inside `complete`. Main thread only.
class AsyncResult {
public:
  static std::shared_ptr<AsyncResult> create() { return std::make_shared<AsyncResult>(); }

  // The first call wins; later calls are ignored. Returns whether this call completed it.
  bool complete(std::any value) { return result_.complete(std::move(value)); }
  bool isCompleted() const { return result_.isDone(); }

  // Completes with the value given to `complete`. Keeps the result alive while it waits.
  QCoro::Task<std::any> wait() const { return result_.wait(); }

private:
  engine::OneShotResult<std::any> result_;
};

} // namespace zorpa_components
