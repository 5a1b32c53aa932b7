#include "runtime/delivery_queue.h"

#include "runtime/tasks.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>

namespace runtime::detail {
namespace {

struct Queue {
  std::deque<std::function<void()>> entries;
  bool drainPosted = false;
};

Queue &queue() {
  static Queue instance;
  return instance;
}

void drain() {
  Queue &q = queue();
  q.drainPosted = false;
  // One entry at a time: a delivery may queue more (they run in this same pass, after the ones
  // already waiting) or run a nested event loop (which continues the same queue in order).
  while (!q.entries.empty()) {
    auto entry = std::move(q.entries.front());
    q.entries.pop_front();
    try {
      entry();
    } catch (...) {
      reportUncaughtError(std::current_exception(), "a value listener");
    }
  }
}

} // namespace

void enqueueDelivery(std::function<void()> delivery) {
  Queue &q = queue();
  q.entries.push_back(std::move(delivery));
  if (!q.drainPosted) {
    q.drainPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
  }
}

std::size_t pendingDeliveries() {
  return queue().entries.size();
}

} // namespace runtime::detail
