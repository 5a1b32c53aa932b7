#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace testing_support {

// Runs the Qt event loop until `condition` holds or `timeout` passes; returns the final state of
// the condition. Use it instead of sleeping.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Processes every event that is already queued (and those they post in turn), without waiting
// for timers.
void drainEvents();

// Runs a task to completion on a nested event loop and returns its value; an exception stored
// in the task is rethrown here.
template <typename T> T runTask(QCoro::Task<T> &&task) {
  return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }

} // namespace testing_support
