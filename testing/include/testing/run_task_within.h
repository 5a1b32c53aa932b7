#pragma once

#include "testing/event_loop.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace testing_support {

namespace detail {

// A void task's result is a std::monostate.
template <typename T> struct TaskOutcome {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<Value> result;
  std::exception_ptr error;
  bool done = false;
};

template <typename T>
QCoro::Task<void> recordTask(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome->result.emplace();
    } else {
      outcome->result.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
}

} // namespace detail

// Like runTask, for a task that a fault would keep running for ever (a request to a server that
// never stops sending): runs the event loop until the task ends, and throws std::runtime_error
// when it has not ended within `timeout`. The task is then left running.
template <typename T>
T runTaskWithin(QCoro::Task<T> &&task,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  auto outcome = std::make_shared<detail::TaskOutcome<T>>();
  auto running = std::make_unique<QCoro::Task<void>>(detail::recordTask(std::move(task), outcome));
  if (!waitUntil([&] { return outcome->done; }, timeout)) {
    static_cast<void>(running.release()); // still suspended in the event loop: its frame must stay
    throw std::runtime_error("the task did not end within " + std::to_string(timeout.count()) +
                             " ms");
  }
  if (outcome->error) {
    std::rethrow_exception(outcome->error);
  }
  if constexpr (!std::is_void_v<T>) {
    return std::move(*outcome->result);
  }
}

} // namespace testing_support
