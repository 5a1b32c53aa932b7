/*
 * Lets a recorder run one operation at a time through a state machine: idle to starting to
 * recording to stopping and back to idle, with release moving any state to released for good.
 * beginStart hands out a ticket tied to a one-shot result, which endStart completes so that
 * untilStartEnded can await a start in flight.
 */
#include "platform/audio/recorder_operation_order.h"

#include "platform/audio/audio_types.h"

namespace platform::audio_detail {

namespace {

QCoro::Task<> untilDone(std::optional<engine::OneShotResult<void>> pending) {
  if (pending) {
    auto waiting = pending->wait();
    co_await std::move(waiting);
  }
}

} // namespace

RecorderOperationOrder::StartTicket RecorderOperationOrder::beginStart() {
  switch (state_) {
  case State::stopping:
    throw AudioError("The recorder is still stopping");
  case State::starting:
  case State::recording:
    throw AudioError("The recorder is already recording");
  case State::released:
    throw AudioError("The recorder was released");
  case State::idle:
    break;
  }
  state_ = State::starting;
  // The ticket and startEnded_ share this result, and endStart completes it whether the open
  // succeeded or not.
  const engine::OneShotResult<void> ended;
  startEnded_ = ended;
  return StartTicket(ended);
}

bool RecorderOperationOrder::endStart(bool opened) {
  if (startEnded_) {
    std::exchange(startEnded_, std::nullopt)->complete();
  }
  if (state_ != State::starting) {
    return false; // released meanwhile
  }
  state_ = opened ? State::recording : State::idle;
  return opened;
}

QCoro::Task<> RecorderOperationOrder::untilStartEnded() const {
  return untilDone(startEnded_);
}

bool RecorderOperationOrder::beginStop() {
  if (state_ != State::recording) {
    return false;
  }
  state_ = State::stopping;
  return true;
}

void RecorderOperationOrder::endStop() {
  if (state_ == State::stopping) {
    state_ = State::idle;
  }
}

void RecorderOperationOrder::release() {
  state_ = State::released;
}

} // namespace platform::audio_detail
