/*
 * Suspends the awaiting coroutine and resumes it from a queued call on the application object, so
 * it continues only once control is back in the event loop.
 */
#include "runtime/next_turn.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace runtime {
namespace {

struct PostedResume {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> nextTurn() {
  PostedResume resume;
  co_await resume;
}

} // namespace runtime
