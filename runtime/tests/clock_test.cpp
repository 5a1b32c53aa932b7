/*
 * Tests the clock runtime. A ManualClock moves only when advance is called: it fires each due
 * timer at its own due time and counts timers still pending and timers already fired. A timer's
 * owner, either a Lifetime or a QObject, ends the timer when the owner goes. Errors thrown by
 * timers go to the uncaught-error handler. ScopedManualClock installs its clock as
 * Clock::current() for coroutine delays and restores the previous clock afterwards. SystemClock is
 * tested on the real event loop through waitUntil.
 */
#include "runtime/manual_clock.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace runtime;
using namespace std::chrono_literals;
using testing_support::drainEvents;

namespace {

// Timers with the same due time fire in the order they were scheduled, so 75a fires before 75b.
// steadyNow read inside each callback is that timer's due time, not the end of the advance. The
// 249ms step fires only the two 75ms timers, and the extra 1ms reaches 250. The 3000ms timer is
// still pending at the end.
TEST(ManualClockTest, FiresDueTimersInDueOrderEachAtItsOwnTime) {
  ManualClock clock;
  Lifetime lifetime;
  const auto start = clock.steadyNow();
  std::vector<std::pair<std::string, Clock::Duration>> fired;
  // Each callback copies its name and refers to fired and clock, which both outlive the clock's
  // advances.
  auto record = [&](std::string name) {
    return [&, name] {
      fired.emplace_back(name,
                         std::chrono::duration_cast<Clock::Duration>(clock.steadyNow() - start));
    };
  };
  clock.singleShot(250ms, lifetime, record("250"));
  clock.singleShot(75ms, lifetime, record("75a"));
  clock.singleShot(75ms, lifetime, record("75b"));
  clock.singleShot(3000ms, lifetime, record("3000"));
  clock.advance(249ms);
  clock.advance(1ms);
  const std::vector<std::pair<std::string, Clock::Duration>> expected = {
      {"75a", 75ms}, {"75b", 75ms}, {"250", 250ms}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST(ManualClockTest, RepeatingTimerFiresEveryIntervalUntilCancelled) {
  ManualClock clock;
  Lifetime lifetime;
  int ticks = 0;
  TimerHandle handle = clock.repeating(75ms, lifetime, [&] { ++ticks; });
  // With a 75ms interval, 300ms covers due times 75, 150, 225 and 300, so a timer due exactly at
  // the end of the advance also fires.
  clock.advance(300ms);
  EXPECT_EQ(ticks, 4);
  handle.cancel();
  EXPECT_FALSE(handle.isActive());
  clock.advance(300ms);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // firedTimers counts callbacks that actually ran.
  EXPECT_EQ(clock.firedTimers(), 4u) << "a cancelled timer wakes nobody";
}

// The callback refers to handle, which is assigned before the first fire. Without the cancel,
// 100ms at 10ms would give 10 ticks; cancelling on the third tick stops the rest within the same
// advance.
TEST(ManualClockTest, RepeatingTimerCancellingItselfWhileRunning) {
  ManualClock clock;
  Lifetime lifetime;
  int ticks = 0;
  TimerHandle handle;
  handle = clock.repeating(10ms, lifetime, [&] {
    if (++ticks == 3) {
      handle.cancel();
    }
  });
  clock.advance(100ms);
  EXPECT_EQ(ticks, 3);
}

TEST(ManualClockTest, OwnerLifetimeEndsItsTimers) {
  ManualClock clock;
  int qobjectCalls = 0;
  int lifetimeCalls = 0;
  auto object = std::make_unique<QObject>();
  auto lifetime = std::make_unique<Lifetime>();
  TimerHandle a = clock.singleShot(50ms, object.get(), [&] { ++qobjectCalls; });
  TimerHandle b = clock.repeating(10ms, *lifetime, [&] { ++lifetimeCalls; });
  // At 20ms the repeating timer has fired at 10 and 20, and the 50ms single shot has not fired
  // yet.
  clock.advance(20ms);
  // Destroying both owners ends their timers before the next advance.
  object.reset();
  lifetime.reset();
  clock.advance(100ms);
  EXPECT_EQ(qobjectCalls, 0);
  EXPECT_EQ(lifetimeCalls, 2);
  EXPECT_EQ(clock.firedTimers(), 2u) << "the timers of a gone owner wake nobody";
  EXPECT_FALSE(a.isActive());
  EXPECT_FALSE(b.isActive());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ManualClockTest, SingleShotIsInactiveAfterItFired) {
  ManualClock clock;
  Lifetime lifetime;
  TimerHandle handle = clock.singleShot(5ms, lifetime, [] {});
  EXPECT_TRUE(handle.isActive());
  clock.advance(5ms);
  EXPECT_FALSE(handle.isActive());
}

TEST(ManualClockTest, WallTimeMovesWithAdvanceAndCanBeSet) {
  ManualClock clock;
  const auto wallStart = clock.wallNow();
  clock.advance(1500ms);
  EXPECT_EQ(clock.wallNow() - wallStart, 1500ms);
  // setWallTime moves only the wall clock; the steady time read before it stays unchanged.
  const auto later = Clock::WallTime(std::chrono::seconds(1'800'000'000));
  const auto steady = clock.steadyNow();
  clock.setWallTime(later);
  EXPECT_EQ(clock.wallNow(), later);
  EXPECT_EQ(clock.steadyNow(), steady);
}

TEST(ManualClockTest, ThrowingTimerGoesToTheHandler) {
  std::vector<std::string> errors;
  ScopedUncaughtErrorHandler handler([&](std::exception_ptr e, const std::string &what) {
    errors.push_back(what + ": " + describeError(e));
  });
  ManualClock clock;
  Lifetime lifetime;
  int after = 0;
  // The handler gets "a timer" as the name of the work. The timer due at 2ms still runs, so a
  // throwing callback does not stop the advance.
  clock.singleShot(1ms, lifetime, [] { throw std::runtime_error("tick failed"); });
  clock.singleShot(2ms, lifetime, [&] { ++after; });
  clock.advance(5ms);
  EXPECT_EQ(errors, (std::vector<std::string>{"a timer: tick failed"}));
  EXPECT_EQ(after, 1);
}

TEST(ManualClockTest, RepeatingNeedsAPositiveInterval) {
  ManualClock clock;
  Lifetime lifetime;
  // A zero interval is rejected with invalid_argument instead of creating a timer.
  EXPECT_THROW(clock.repeating(0ms, lifetime, [] {}), std::invalid_argument);
}

// Takes any Clock, so the same coroutine runs against both the manual clock and the system clock.
// The second delay counts from the 50ms mark, so it resumes at 150ms.
QCoro::Task<> waitTwice(Clock &clock, std::vector<std::string> &log) {
  log.push_back("start");
  co_await clock.delay(50ms);
  log.push_back("after 50");
  co_await clock.delay(100ms);
  log.push_back("after 150");
}

TEST(ClockDelayTest, DelayResumesTheCoroutineWhenTheManualClockReachesIt) {
  ScopedManualClock scoped;
  std::vector<std::string> log;
  // fireAndForget runs the coroutine up to its first co_await at once, so "start" is logged before
  // any advance.
  fireAndForget(waitTwice(Clock::current(), log));
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));
  scoped->advance(49ms);
  EXPECT_EQ(log.size(), 1u);
  scoped->advance(1ms);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "after 50"}));
  scoped->advance(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "after 50", "after 150"}));
}

TEST(ClockDelayTest, ScopedManualClockRestoresThePreviousClock) {
  Clock *before = &Clock::current();
  {
    ScopedManualClock scoped;
    EXPECT_EQ(&Clock::current(), &scoped.clock());
  }
  EXPECT_EQ(&Clock::current(), before);
}

TEST(SystemClockTest, TimersAndDelayRunOnTheEventLoop) {
  SystemClock clock;
  Lifetime lifetime;
  int fired = 0;
  int cancelledFired = 0;
  clock.singleShot(1ms, lifetime, [&] { ++fired; });
  TimerHandle cancelled = clock.singleShot(1ms, lifetime, [&] { ++cancelledFired; });
  cancelled.cancel();
  std::vector<std::string> log;
  fireAndForget(waitTwice(clock, log));
  // The cancelled timer has the same 1ms due time as the one that fired. The drainEvents that
  // follows gives it every chance to run, so its count of zero shows the cancel held.
  ASSERT_TRUE(testing_support::waitUntil([&] { return fired == 1 && log.size() == 3; }));
  drainEvents();
  EXPECT_EQ(cancelledFired, 0);
  EXPECT_GE(clock.steadyNow().time_since_epoch().count(), 0);
}

} // namespace
