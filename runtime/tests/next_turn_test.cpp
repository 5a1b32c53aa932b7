/*
 * Checks that awaiting nextTurn suspends a coroutine until a later turn of the Qt event loop.
 */
#include "runtime/next_turn.h"

#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtime {
namespace {

// The queued lambda is posted before the coroutine starts. The coroutine runs to its co_await
// during fireAndForget, resumes only after the caller has returned, and resumes after the event
// posted earlier.
TEST(NextTurnTest, ResumesAfterTheCallerReturnsAndAfterEventsPostedBefore) {
  std::vector<std::string> log;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { log.push_back("posted before"); },
      Qt::QueuedConnection);
  fireAndForget([](std::vector<std::string> &log) -> QCoro::Task<> {
    log.push_back("started");
    co_await nextTurn();
    log.push_back("resumed");
  }(log));
  log.push_back("caller returned");

  ASSERT_TRUE(testing_support::waitUntil([&] { return log.size() == 4; }));
  EXPECT_EQ(log, (std::vector<std::string>{"started", "caller returned", "posted before",
                                           "resumed"}));
}

} // namespace
} // namespace runtime
