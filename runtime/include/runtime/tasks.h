#pragma once

#include "runtime/lifetime.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace runtime {

// The one handler of failures that nobody waits for: calls started with `fireAndForget`, throwing
// listeners and posted callbacks. `what` names the work that failed. The default handler prints
// one line "Uncaught error in <what>: <message>" to standard error. Main thread only.
using UncaughtErrorHandler = std::function<void(std::exception_ptr error, const std::string &what)>;

// Installs `handler` (an empty function restores the default) and returns the previous one.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands `error` to the current handler. Never throws; a throwing handler is reported on stderr.
void reportUncaughtError(std::exception_ptr error, const std::string &what) noexcept;

// Text of an exception_ptr for messages: what() of a std::exception, else "unknown error".
std::string describeError(std::exception_ptr error);

// For tests: replaces the handler while it lives and restores the previous one afterwards.
class ScopedUncaughtErrorHandler {
public:
  explicit ScopedUncaughtErrorHandler(UncaughtErrorHandler handler);
  ~ScopedUncaughtErrorHandler();
  ScopedUncaughtErrorHandler(const ScopedUncaughtErrorHandler &) = delete;
  ScopedUncaughtErrorHandler &operator=(const ScopedUncaughtErrorHandler &) = delete;

private:
  UncaughtErrorHandler previous_;
};

namespace detail {
QCoro::Task<> runDetached(QCoro::Task<> task, std::string what);
} // namespace detail

// Starts `task` without waiting for it: it runs to completion on the event loop and a failure
// goes to the uncaught-error handler. The task must keep alive what it uses (or check a weak
// reference after each co_await).
void fireAndForget(QCoro::Task<> task, std::string what = "a detached task");

template <typename T>
void fireAndForget(QCoro::Task<T> task, std::string what = "a detached task") {
  fireAndForget(
      [](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)),
      std::move(what));
}

// Awaits `task` and passes its failure on while `owner` lives; a failure that comes once the owner
// is gone is dropped. The work of a component that has been destroyed (often with the peers it
// talked to, as at sign-out) fails for nobody, and must not reach whoever owns the handler then.
QCoro::Task<> unlessOwnerGone(LifetimeRef owner, QCoro::Task<> task);

// Runs `fn` on a later turn of the event loop, unless `owner` is gone by then. An exception from
// `fn` goes to the uncaught-error handler.
void postToLoop(LifetimeRef owner, std::function<void()> fn, std::string what = "a posted call");

} // namespace runtime
