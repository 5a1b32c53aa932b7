#pragma once

#include "engine/async.h"

#include <QThreadPool>

#include <utility>

namespace platform::detail {

// One worker thread that runs jobs one at a time in the order they were started; co_await
// job (job = worker.run(fn), a named local) resumes the caller on the main thread with fn's
// result or exception. A job starts when `run` is called.
class SerialWorker {
public:
  SerialWorker() { pool_.setMaxThreadCount(1); }
  // Waits for the jobs already started.
  ~SerialWorker() { pool_.waitForDone(); }

  template <typename Fn> auto run(Fn fn) { return engine::runOn(&pool_, std::move(fn)); }

private:
  QThreadPool pool_;
};

} // namespace platform::detail
