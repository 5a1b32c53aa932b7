/*
 * Fakes the permission questions for tests, and every answer arrives after the call has returned.
 * Accessibility and input-monitoring answers wait one turn of the event loop and carry the field
 * values as they were when the call was made; the request methods also count their calls. Each
 * microphone answer is completed by a new thread, which is kept under the mutex and joined by
 * joinAnswers, also from the destructor.
 */
#include "platform/permissions/simulated_permissions.h"

#include "engine/async.h"
#include "runtime/next_turn.h"

namespace platform {
namespace {

// `answer` on a later turn: what the test set at the call.
template <typename T> QCoro::Task<T> onTheNextTurn(T answer) {
  // `answer` is a by-value parameter, so changing a field before the turn ends does not change
  // this answer.
  QCoro::Task<> turn = runtime::nextTurn();
  co_await std::move(turn);
  co_return answer;
}

} // namespace

SimulatedPermissions::~SimulatedPermissions() {
  joinAnswers();
}

QCoro::Task<bool> SimulatedPermissions::isAccessibilityTrusted() {
  return onTheNextTurn<bool>(accessibility);
}

QCoro::Task<bool> SimulatedPermissions::requestAccessibilityAccess() {
  ++accessibilityRequests;
  return onTheNextTurn<bool>(accessibility);
}

QCoro::Task<bool> SimulatedPermissions::isInputMonitoringEnabled() {
  return onTheNextTurn<bool>(inputMonitoring);
}

// An empty reason means the grant is held; otherwise the configured reason is returned.
QCoro::Task<std::string> SimulatedPermissions::notGrantedReason(Grant grant) {
  if (grant == Grant::Accessibility) {
    return onTheNextTurn(accessibility ? std::string() : accessibilityReason);
  }
  return onTheNextTurn(inputMonitoring ? std::string() : inputMonitoringReason);
}

QCoro::Task<bool> SimulatedPermissions::checkMicrophoneAccess() {
  return answerFromAThread(microphone);
}

QCoro::Task<bool> SimulatedPermissions::requestMicrophoneAccess() {
  ++microphoneRequests;
  // With grantOnRequest the field changes first, so this request and every later check answer
  // true.
  if (grantOnRequest) {
    microphone = true;
  }
  return answerFromAThread(microphone);
}

void SimulatedPermissions::joinAnswers() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out under the lock and joined outside it, so a thread added meanwhile
    // goes into the fresh list.
    running.swap(answers_);
  }
  for (std::thread &thread : running) {
    thread.join();
  }
}

QCoro::Task<bool> SimulatedPermissions::answerFromAThread(bool granted) {
  const engine::OneShotResult<bool> answer;
  {
    std::lock_guard lock(mutex_);
    // The thread is stored before the wait is awaited, so it can be joined even if this task never
    // resumes.
    answers_.emplace_back([granted, answer] { answer.complete(granted); });
  }
  QCoro::Task<bool> waiting = answer.wait();
  const bool answered = co_await std::move(waiting);
  co_return answered;
}

} // namespace platform
