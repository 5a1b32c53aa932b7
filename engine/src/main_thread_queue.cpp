/*
 * Carries tasks from any thread to the main thread as Qt events. post wraps a task in a TaskEvent
 * and queues it on a receiver object that lives in the application's thread, and the receiver's
 * event handler runs the task there. The mutex guards only the receiver pointer, so post and close
 * agree on whether the queue is open. close takes the receiver out under the lock and deletes it
 * outside the lock, which drops events not yet delivered.
 */
#include "main_thread_queue.h"

#include "engine/engine_logging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <exception>

namespace engine {
namespace {

// Registered once per process, so task events get their own type number apart from other custom
// events.
const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent : public QEvent {
public:
  explicit TaskEvent(std::function<void()> task) : QEvent(kTaskEvent), task_(std::move(task)) {}
  void run() { task_(); }

private:
  std::function<void()> task_;
};

class TaskReceiver : public QObject {
public:
  bool event(QEvent *event) override {
    if (event->type() != kTaskEvent) {
      return QObject::event(event);
    }
    // No exception may leave into Qt's event dispatch.
    try {
      static_cast<TaskEvent *>(event)->run();
    } catch (const std::exception &error) {
      qCWarning(lcEngine, "engine: a delivered message raised an exception: %s", error.what());
    } catch (...) {
      qCWarning(lcEngine, "engine: a delivered message raised an unknown exception");
    }
    // Returning true marks the event as handled, even when the task threw.
    return true;
  }
};

} // namespace

MainThreadQueue::MainThreadQueue() : receiver_(new TaskReceiver) {
  // Qt delivers posted events on the receiver's thread, so without this move a queue built on a
  // worker thread would run its tasks on that worker; if no application exists yet, the receiver
  // stays on the thread that created it.
  if (QCoreApplication::instance() != nullptr &&
      receiver_->thread() != QCoreApplication::instance()->thread()) {
    receiver_->moveToThread(QCoreApplication::instance()->thread());
  }
}

MainThreadQueue::~MainThreadQueue() {
  close();
}

bool MainThreadQueue::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (receiver_ == nullptr) {
    lock.unlock();
    task = nullptr; // destroyed outside the lock: its captures may post again
    return false;
  }
  QCoreApplication::postEvent(receiver_, new TaskEvent(std::move(task)));
  return true;
}

void MainThreadQueue::close() {
  QObject *receiver = nullptr;
  {
    std::lock_guard lock(mutex_);
    std::swap(receiver, receiver_);
  }
  // Deleting the receiver discards its queued events, and with them the tasks they carry.
  delete receiver;
}

} // namespace engine
