#pragma once

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace testing_support {

// Runs the Qt event loop until `condition` holds or `timeout` passes; returns the final state of
// the condition. Use it instead of sleeping. The bound only ends a wait that would otherwise
// never end: it is generous, because a loaded machine may take seconds for what is quick alone.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Processes every event that is already queued (and those they post in turn), without waiting
// for timers.
void drainEvents();

namespace detail {
// QCoro::waitFor never returns when the awaited task throws, so the exception is caught inside
// a wrapper coroutine and rethrown once the nested loop has ended.
template <typename T>
QCoro::Task<void> captureTask(QCoro::Task<T> task, std::optional<T> &result,
                              std::exception_ptr &error) {
  try {
    result.emplace(co_await std::move(task));
  } catch (...) {
    error = std::current_exception();
  }
}
inline QCoro::Task<void> captureTask(QCoro::Task<void> task, std::exception_ptr &error) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
}
} // namespace detail

// Runs a task to completion on a nested event loop and returns its value; an exception stored
// in the task is rethrown here.
template <typename T> T runTask(QCoro::Task<T> &&task) {
  std::optional<T> result;
  std::exception_ptr error;
  QCoro::waitFor(detail::captureTask(std::move(task), result, error));
  if (error) {
    std::rethrow_exception(error);
  }
  return std::move(*result);
}
inline void runTask(QCoro::Task<void> &&task) {
  std::exception_ptr error;
  QCoro::waitFor(detail::captureTask(std::move(task), error));
  if (error) {
    std::rethrow_exception(error);
  }
}

} // namespace testing_support
