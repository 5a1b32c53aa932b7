/*
 * Checks how `SimulatedTime` orders actions, advances time and records slices, pauses and sleeps,
 * both on its own and tied to a `runtime::ManualClock`. It also checks that `SeededRandomSource`
 * repeats its draws for the same seed. Times are compared as nanosecond counts.
 */
#include "platform/run_loop/seeded_random_source.h"
#include "platform/run_loop/simulated_time.h"

#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::SimulatedTime;

TEST(SimulatedTime, SleepAdvancesAndRunsOnlyOtherProgramsActions) {
  SimulatedTime time;
  std::vector<std::string> order;
  time.scheduleExternal(3ms,
                        [&] { order.push_back("external@" + std::to_string(time.now().count())); });
  time.scheduleOnMainLoop(1ms, [&] { order.push_back("mainloop"); });
  // The sleep skips the 1 ms main-loop action and runs the external one at 3 ms, so its label
  // reads 3000000 ns.
  time.sleepFor(5000us);
  EXPECT_EQ(time.now(), 5ms);
  EXPECT_EQ(order, (std::vector<std::string>{"external@3000000"}));
  ASSERT_EQ(time.pauses().size(), 1u);
  EXPECT_EQ(time.pauses()[0], 5000us);

  // The main-loop work runs on the next turn of the loop, at once because it is overdue.
  time.runOnce(4ms);
  // The limit is 5 + 4 = 9 ms and the overdue 1 ms action is found first. Time stays at 5 ms
  // because an overdue action never moves it back.
  EXPECT_EQ(order.back(), "mainloop");
  EXPECT_EQ(time.now(), 5ms);
}

TEST(SimulatedTime, RunForServesTheMainLoopInSlicesUntilTheEnd) {
  SimulatedTime time;
  std::vector<std::string> order;
  time.scheduleOnMainLoop(
      3ms, [&] { order.push_back("mainloop@" + std::to_string(time.now().count())); });
  time.scheduleExternal(7ms,
                        [&] { order.push_back("external@" + std::to_string(time.now().count())); });
  time.scheduleOnMainLoop(12ms, [&] { order.push_back("late"); });
  // The 3 ms and 7 ms actions run at their own times, and the 12 ms action stays queued beyond the
  // end.
  time.runFor(10ms);
  EXPECT_EQ(time.now(), 10ms);
  EXPECT_EQ(order, (std::vector<std::string>{"mainloop@3000000", "external@7000000"}));
  // `runFor` records its whole duration once as a pause and never as a sleep.
  EXPECT_EQ(time.pauses(), (std::vector<std::chrono::microseconds>{10000us}));
  EXPECT_TRUE(time.sleeps().empty());
}

TEST(SimulatedTime, RunOnceHandlesOneSourceOrLetsTheSlicePass) {
  SimulatedTime time;
  int handled = 0;
  time.scheduleOnMainLoop(2ms, [&] { ++handled; });
  time.scheduleOnMainLoop(2ms, [&] { ++handled; });
  // The two actions due together run one per turn, in the order they were added. The third turn
  // finds nothing and lets 10 ms pass, from 2 ms to 12 ms.
  time.runOnce(10ms);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(time.now(), 2ms);
  time.runOnce(10ms);
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(time.now(), 2ms);
  time.runOnce(10ms);
  EXPECT_EQ(time.now(), 12ms);
  EXPECT_EQ(time.slices(), (std::vector<std::chrono::nanoseconds>{10ms, 10ms, 10ms}));
}

TEST(SimulatedTime, ActionBeyondTheSliceWaitsForALaterTurn) {
  SimulatedTime time;
  bool ran = false;
  time.scheduleExternal(5ms, [&] { ran = true; });
  // 5 ms lies beyond the 4 ms limit, so the slice passes to 4 ms. The next limit is 8 ms, where
  // the action runs and time stops at 5 ms, not 8 ms.
  time.runOnce(4ms);
  EXPECT_FALSE(ran);
  EXPECT_EQ(time.now(), 4ms);
  time.runOnce(4ms);
  EXPECT_TRUE(ran);
  EXPECT_EQ(time.now(), 5ms);
}

TEST(SimulatedTime, RunOnceDeliversQueuedQtEvents) {
  SimulatedTime time;
  bool delivered = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
  // The turn processes Qt events even with nothing scheduled.
  time.runOnce(1ms);
  EXPECT_TRUE(delivered);
}

// One clock for both sides of a simulated run: the native side's simulated time and the
// application's manual clock move together.
TEST(SimulatedTimeOnTheApplicationClock, TimePassingEitherSideMovesBoth) {
  auto clock = std::make_shared<runtime::ManualClock>();
  clock->advance(7ms);
  // The simulated time starts at the clock's 7 ms.
  SimulatedTime time(clock);
  EXPECT_EQ(time.now(), 7ms);

  runtime::Lifetime owner;
  std::vector<std::string> fired;
  auto clockText = [&] {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              clock->steadyNow().time_since_epoch())
                              .count()) +
           "ms";
  };
  // Due on the clock at 7 + 50 = 57 ms; the main-loop action is due at 7 + 60 = 67 ms.
  clock->singleShot(50ms, owner, [&] { fired.push_back("timer@" + clockText()); });
  time.scheduleOnMainLoop(60ms, [&] { fired.push_back("mainloop@" + clockText()); });

  // The native side runs the loop: the application's timer fires at its time, in order with the
  // main-loop work, and the application's clock ends where the simulated time ends.
  time.runFor(100ms);
  // 7 + 100 = 107 ms, on both sides.
  EXPECT_EQ(time.now(), 107ms);
  EXPECT_EQ(clock->steadyNow().time_since_epoch(), 107ms);
  // Before running the main-loop action, `passOnToClock` moves the clock to 67 ms, so that action
  // reads 67 ms.
  EXPECT_EQ(fired, (std::vector<std::string>{"timer@57ms", "mainloop@67ms"}));

  // The application's side moves the clock: the native side sees it.
  clock->advance(250ms);
  // `now()` reads the clock's 107 + 250 = 357 ms without any step.
  EXPECT_EQ(time.now(), 357ms);
  time.runOnce(5ms);
  // The turn follows the clock first, then lets its 5 ms pass and hands that time on to the clock.
  EXPECT_EQ(time.now(), 362ms);
  EXPECT_EQ(clock->steadyNow().time_since_epoch(), 362ms);
}

TEST(SimulatedTimeOnTheApplicationClock, ASleepFiresNoTimerUntilTheLoopTurns) {
  auto clock = std::make_shared<runtime::ManualClock>();
  SimulatedTime time(clock);
  runtime::Lifetime owner;
  int fired = 0;
  clock->singleShot(10ms, owner, [&] { ++fired; });
  // The sleep moves only the simulated time; the clock stays at 0 ms until the queued catch-up
  // runs.
  time.sleepFor(30ms);
  EXPECT_EQ(time.now(), 30ms);
  EXPECT_EQ(fired, 0) << "a sleeping main thread runs no timers";
  // The queued catch-up advances the clock by 30 ms, which fires the 10 ms timer.
  QCoreApplication::processEvents();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock->steadyNow().time_since_epoch(), 30ms);
}

TEST(SeededRandomSource, SameSeedSameDrawsWithinBounds) {
  platform::SeededRandomSource a(42), b(42);
  for (int i = 0; i < 200; ++i) {
    // Two sources with the same seed draw the same sequence, within inclusive bounds.
    const auto value = a.uniformInt(0, 16000);
    EXPECT_EQ(value, b.uniformInt(0, 16000));
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 16000);
  }
  // Each draw is recorded, 200 on each side.
  EXPECT_EQ(a.draws(), b.draws());
  EXPECT_EQ(a.draws().size(), 200u);
  platform::SeededRandomSource edge(1);
  // Equal bounds can only yield that value.
  EXPECT_EQ(edge.uniformInt(7, 7), 7);
}

} // namespace
