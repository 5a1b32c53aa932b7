/*
 * Tests against real time and the real Qt loop. Elapsed times are checked only against loose
 * bounds, because real scheduling varies.
 */
#include "platform/run_loop/system_time.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

TEST(SystemTime, RunLoopSliceHandlesQueuedWorkAndReturns) {
  auto loop = platform::makeMainRunLoopPlatform();
  auto clock = platform::makeSystemClockPlatform();
  bool delivered = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
  const auto start = clock->now();
  // 1 s / 240 is about 4.17 ms; the call already queued is delivered in this first turn.
  loop->runOnce(std::chrono::nanoseconds(1s) / 240);
  EXPECT_TRUE(delivered);
  // With nothing else to do, an idle slice returns once its bound has passed.
  loop->runOnce(std::chrono::nanoseconds(1s) / 240);
  // A loose upper bound: the idle turn returns once its roughly 4 ms timer fires, far below 2 s.
  EXPECT_LT(clock->now() - start, 2s);
}

TEST(SystemTime, RunForServesTimersAndQueuedWorkUntilItsEnd) {
  auto loop = platform::makeMainRunLoopPlatform();
  auto clock = platform::makeSystemClockPlatform();
  bool delivered = false;
  bool timerFired = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
  QTimer::singleShot(5ms, [&] { timerFired = true; });
  const auto before = clock->now();
  // Turns continue until 20 ms have passed, so the 5 ms Qt timer fires inside the run.
  loop->runFor(20ms);
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(timerFired);
  EXPECT_GE(clock->now() - before, 20ms);
}

TEST(SystemTime, ClockIsMonotonicAndSleeperPauses) {
  auto clock = platform::makeSystemClockPlatform();
  auto sleeper = platform::makeThreadSleeperPlatform();
  const auto before = clock->now();
  sleeper->sleepFor(2000us);
  // `sleep_for` waits at least the given duration, so 2 ms is a lower bound.
  EXPECT_GE(clock->now() - before, 2ms);
}

TEST(SystemTime, RandomSourceStaysWithinBounds) {
  auto random = platform::makeSystemRandomPlatform();
  for (int i = 0; i < 100; ++i) {
    const auto value = random->uniformInt(0, 16000);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 16000);
  }
}

} // namespace
