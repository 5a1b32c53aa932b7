/*
 * Routes failures that nobody awaits to one replaceable handler and offers three ways to start
 * work that reports there: a detached task, an owner-gated rethrow and a posted call. The handler
 * lives in a function-local static and prints to standard error by default. Each setter returns
 * the previous handler, so scoped replacements restore handlers in reverse order.
 */
#include "runtime/tasks.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace runtime {
namespace {

void printUncaughtError(std::exception_ptr error, const std::string &what) {
  std::fprintf(stderr, "Uncaught error in %s: %s\n", what.c_str(), describeError(error).c_str());
}

UncaughtErrorHandler &currentHandler() {
  static UncaughtErrorHandler handler = printUncaughtError;
  return handler;
}

} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
  // An empty handler brings back the default, so the stored handler is never empty and calling it
  // never fails for want of a target.
  if (!handler) {
    handler = printUncaughtError;
  }
  return std::exchange(currentHandler(), std::move(handler));
}

void reportUncaughtError(std::exception_ptr error, const std::string &what) noexcept {
  try {
    // A copy, so that a handler that replaces itself keeps running safely.
    UncaughtErrorHandler handler = currentHandler();
    handler(error, what);
  } catch (...) {
    std::fprintf(stderr, "The uncaught-error handler failed while handling an error in %s\n",
                 what.c_str());
  }
}

std::string describeError(std::exception_ptr error) {
  // A null pointer yields "no error" rather than a rethrow.
  if (!error) {
    return "no error";
  }
  try {
    // Rethrowing is the only way to learn the exception's type and message.
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

ScopedUncaughtErrorHandler::ScopedUncaughtErrorHandler(UncaughtErrorHandler handler)
    : previous_(setUncaughtErrorHandler(std::move(handler))) {}

ScopedUncaughtErrorHandler::~ScopedUncaughtErrorHandler() {
  setUncaughtErrorHandler(std::move(previous_));
}

namespace detail {
// Takes the task by value, so this wrapper owns it until it completes.
QCoro::Task<> runDetached(QCoro::Task<> task, std::string what) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUncaughtError(std::current_exception(), what);
  }
}
} // namespace detail

void fireAndForget(QCoro::Task<> task, std::string what) {
  // A QCoro task whose handle is dropped keeps running and frees itself when it finishes.
  auto detached = detail::runDetached(std::move(task), std::move(what));
  (void)detached;
}

QCoro::Task<> unlessOwnerGone(LifetimeRef owner, QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    // Rethrown only while the owner lives; once the owner is gone, the failure is swallowed and
    // this task completes normally.
    if (owner.alive()) {
      throw;
    }
  }
}

void postToLoop(LifetimeRef owner, std::function<void()> fn, std::string what) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [owner = std::move(owner), fn = std::move(fn), what = std::move(what)] {
        // The owner is checked when the call runs, not when it is posted; posting for an owner
        // already gone still queues a call that then does nothing.
        if (!owner.alive()) {
          return;
        }
        try {
          fn();
        } catch (...) {
          reportUncaughtError(std::current_exception(), what);
        }
      },
      Qt::QueuedConnection);
}

} // namespace runtime
