#pragma once

#include "engine/async.h"

namespace platform::audio_detail {

// Completes on a later turn of the event loop, as a device or a file answers.
inline QCoro::Task<> nextTurn() {
  engine::OneShotResult<void> later;
  engine::postToMainThread([later] { later.complete(); });
  auto waiting = later.wait();
  co_await std::move(waiting);
}

} // namespace platform::audio_detail
