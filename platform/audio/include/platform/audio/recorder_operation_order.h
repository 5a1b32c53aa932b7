#pragma once

#include "engine/async.h"

#include <QCoroTask>

#include <optional>

namespace platform::audio_detail {

// The order in which a recorder runs its operations, the same for every backend: one start at a
// time; a stop (or release) that arrives while the start is still opening the device waits for
// it; a start while a stop is still finishing the file, or after the release, is refused with
// AudioError. The backend asks here before each step and reports how it ended. Main thread.
class RecorderOperationOrder {
public:
  enum class State { idle, starting, recording, stopping, released };

  // Held by a start for its whole run. When it ends, the stops waiting for the start go on, even
  // if the recorder (and with it this object) is gone by then.
  class StartTicket {
  public:
    explicit StartTicket(engine::OneShotResult<void> ended) : ended_(std::move(ended)) {}
    StartTicket(const StartTicket &) = delete;
    StartTicket &operator=(const StartTicket &) = delete;
    ~StartTicket() { ended_.complete(); }

  private:
    engine::OneShotResult<void> ended_;
  };

  State state() const { return state_; }
  bool isRecording() const { return state_ == State::recording; }

  // Throws AudioError when no start may begin now; else the start is pending from here until
  // endStart() or the end of the ticket.
  [[nodiscard]] StartTicket beginStart();
  // The pending start has ended: with `opened`, the recording runs, unless the recorder was
  // released meanwhile. True when the recording runs now. Lets the waiting stops go on.
  bool endStart(bool opened);
  // Completes once no start is pending (at once when none is). Independent of this object's
  // life: the caller checks its own after the wait.
  QCoro::Task<> untilStartEnded() const;
  // True (and stopping from here) when a recording runs; false when there is nothing to stop.
  bool beginStop();
  // The stop has finished the file, or failed to.
  void endStop();
  // The recorder is released: nothing more starts.
  void release();

private:
  State state_ = State::idle;
  std::optional<engine::OneShotResult<void>> startEnded_;
};

} // namespace platform::audio_detail
