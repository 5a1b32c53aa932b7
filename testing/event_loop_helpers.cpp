/*
 * waitUntil pumps the Qt event loop until a condition holds or a timeout passes. drainEvents runs
 * posted events and deferred deletes for a fixed number of rounds.
 */
#include "testing/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace testing_support {

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!condition()) {
    if (elapsed.elapsed() >= timeout.count()) {
      // The condition is checked once more at timeout, so a condition made true by the last round
      // still counts.
      return condition();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Deferred deletes are sent explicitly so that objects released with deleteLater are destroyed
    // between checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The short sleep stops the loop from spinning at full speed between rounds.
    QThread::msleep(1);
  }
  return true;
}

void drainEvents() {
  // Running 100 rounds lets work that posts more work run too; anything still being posted after
  // the last round stays queued.
  for (int round = 0; round < 100; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

} // namespace testing_support
