/*
 * Tests the engine's asynchronous primitives on the main event loop: OneShotResult, runOn and
 * Stream. They check that the first completion fixes the outcome. They also check that waiters and
 * stream listeners resume on the main thread on a later turn, not inside the call that produced
 * the value. Other tests cover how listens end through their owner object, their Lifetime or their
 * Subscription. Each test builds its own objects, and the loop helpers come from the testing
 * support library.
 */
#include "engine/async.h"
#include "engine/stream.h"
#include "testing/event_loop.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// Takes the result by value; the copy shares its outcome with the test's result, which is how
// complete below wakes it.
QCoro::Task<void> recordWhenDone(OneShotResult<int> result, std::vector<std::string> &log) {
  int value = co_await result.wait();
  log.push_back("resumed with " + std::to_string(value));
}

TEST(OneShotResultTest, WaiterResumesOnALaterTurnNotInsideComplete) {
  OneShotResult<int> result;
  std::vector<std::string> log;
  QCoro::Task<void> waiting = recordWhenDone(result, log);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(result.complete(7));
  // Logged after complete returns: if the waiter had resumed inside complete, its line would come
  // first.
  log.push_back("complete returned");
  EXPECT_FALSE(result.complete(8)); // the first outcome stays
  EXPECT_FALSE(result.fail(std::make_exception_ptr(std::runtime_error("late"))));
  ASSERT_TRUE(waitUntil([&] { return log.size() == 2; }));
  EXPECT_EQ(log, (std::vector<std::string>{"complete returned", "resumed with 7"}));
  // A waiter that comes after the outcome gets the same value.
  EXPECT_EQ(runTask(result.wait()), 7);
}

TEST(OneShotResultTest, FailureIsRethrownToEveryWaiter) {
  OneShotResult<void> result;
  // Fails before any waiter exists; each later wait rethrows the same exception, which the loop
  // checks twice.
  result.fail(std::make_exception_ptr(std::runtime_error("device gone")));
  EXPECT_TRUE(result.isDone());
  for (int i = 0; i < 2; ++i) {
    try {
      runTask(result.wait());
      FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), "device gone");
    }
  }
}

TEST(OneShotResultTest, CompletionFromAnotherThreadResumesOnTheMainThread) {
  OneShotResult<std::string> result;
  QThread *resumedOn = nullptr;
  std::string value;
  auto waiter = [&]() -> QCoro::Task<void> {
    value = co_await result.wait();
    resumedOn = QThread::currentThread();
  };
  QCoro::Task<void> waiting = waiter();
  // Completed on a worker thread through a copy of result; the check below still expects the
  // waiter to resume on the application's thread.
  std::thread worker([result] { result.complete("from worker"); });
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return resumedOn != nullptr; }));
  EXPECT_EQ(value, "from worker");
  EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST(RunOnTest, ResultAndErrorComeBackOnTheMainThread) {
  QThreadPool pool;
  QThread *ranOn = nullptr;
  auto move_only = std::make_unique<int>(41);
  // The capture holds a unique_ptr, so runOn has to accept a move-only callable.
  int value = runTask(runOn(&pool, [&ranOn, owned = std::move(move_only)] {
    ranOn = QThread::currentThread();
    return *owned + 1;
  }));
  EXPECT_EQ(value, 42);
  EXPECT_NE(ranOn, QCoreApplication::instance()->thread());

  // An exception thrown on the pool reaches the caller through runTask.
  EXPECT_THROW(runTask(runOn(&pool, []() -> int { throw std::invalid_argument("bad"); })),
               std::invalid_argument);
  bool ran = false;
  // A callable that returns void works too.
  runTask(runOn(&pool, [&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(StreamTest, DeliversLaterValuesInOrderOnTheMainThreadNeverInsidePublish) {
  Stream<int> stream;
  stream.publish(0); // before the listen: not delivered
  std::vector<int> received;
  std::vector<QThread *> threads;
  runtime::Lifetime listening;
  stream.listen(listening, [&](const int &value) {
    received.push_back(value);
    threads.push_back(QThread::currentThread());
  });
  stream.publish(1);
  // Nothing arrives yet: the value is queued, not delivered inside publish.
  EXPECT_TRUE(received.empty());
  std::thread worker([&stream] {
    for (int i = 2; i <= 4; ++i) {
      stream.publish(i);
    }
  });
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return received.size() == 4; }));
  // Drained once more, so a duplicate or late delivery would show up in the checks below.
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1, 2, 3, 4}));
  for (QThread *thread : threads) {
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
  }
}

// Each way a listen ends, taken while a value is already in flight: that value and every later
// one stay away from it, while a listen that goes on gets both.
TEST(StreamTest, ListenEndsWithItsOwnerOrItsCancelNotWithItsHandle) {
  struct Ending {
    const char *name;
    std::function<void(std::unique_ptr<QObject> &, runtime::Lifetime &, runtime::Subscription &)>
        end;
  };
  const Ending endings[] = {
      {"owner object destroyed", [](std::unique_ptr<QObject> &object, runtime::Lifetime &,
                                    runtime::Subscription &) { object.reset(); }},
      {"owner lifetime ended", [](std::unique_ptr<QObject> &, runtime::Lifetime &lifetime,
                                  runtime::Subscription &) { lifetime.end(); }},
      {"cancelled", [](std::unique_ptr<QObject> &, runtime::Lifetime &,
                       runtime::Subscription &handle) { handle.cancel(); }},
  };
  for (const Ending &ending : endings) {
    SCOPED_TRACE(ending.name);
    Stream<int> stream;
    auto object = std::make_unique<QObject>();
    runtime::Lifetime lifetime;
    runtime::Lifetime goingOn;
    std::vector<int> ended;
    std::vector<int> continued;
    // Only the first ending listens through a QObject owner; the other two listen through the
    // Lifetime.
    const bool ownedByObject = std::string(ending.name).starts_with("owner object");
    runtime::Subscription handle =
        ownedByObject
            ? stream.listen(object.get(), [&](const int &value) { ended.push_back(value); })
            : stream.listen(lifetime, [&](const int &value) { ended.push_back(value); });
    // A handle dropped at once: the listen goes on with its owner.
    stream.listen(goingOn, [&](const int &value) { continued.push_back(value); });
    EXPECT_EQ(stream.listenerCount(), 2u);
    EXPECT_TRUE(handle.isActive());

    // Value 1 is queued for both listens before the ending, so ended staying empty shows that the
    // queued value is dropped too.
    stream.publish(1);
    ending.end(object, lifetime, handle);
    stream.publish(2);
    drainEvents();
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(continued, (std::vector<int>{1, 2}));
    EXPECT_FALSE(handle.isActive());
    EXPECT_EQ(stream.listenerCount(), 1u);
  }
}

TEST(StreamTest, ListenOfAnOwnerAlreadyGoneNeverStarts) {
  Stream<int> stream;
  auto object = std::make_unique<QObject>();
  // The QPointer turns null once the object is deleted, so listen receives a null owner.
  QPointer<QObject> owner = object.get();
  object.reset();
  int received = 0;
  const runtime::Subscription subscription =
      stream.listen(owner.data(), [&](const int &) { ++received; });
  stream.publish(1);
  drainEvents();
  EXPECT_FALSE(subscription.isActive());
  EXPECT_EQ(stream.listenerCount(), 0u);
  EXPECT_EQ(received, 0);
}

// The source hears of the first listen and of the end of the last one, however it ends, and of
// nothing in between or at the stream's own end.
TEST(StreamTest, TellsItsSourceWhenItGainsItsFirstListenAndLosesItsLast) {
  std::vector<bool> told;
  auto stream = std::make_unique<Stream<int>>([&](bool listened) { told.push_back(listened); });
  auto object = std::make_unique<QObject>();
  runtime::Lifetime lifetime;

  runtime::Subscription first = stream->listen(lifetime, [](const int &) {});
  stream->listen(object.get(), [](const int &) {});
  // The second listen adds nothing: only the change from no listens to some is reported.
  EXPECT_EQ(told, std::vector<bool>{true});
  first.cancel();
  first.cancel(); // ended already: no second word
  EXPECT_EQ(told, std::vector<bool>{true});
  // Destroying the owner ends the last listen, which reports false.
  object.reset();
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  // A listen that cancels itself while a value is delivered to it.
  runtime::Subscription self;
  // Its one delivery cancels it, adding one more true on listen and one more false on cancel.
  self = stream->listen(lifetime, [&](const int &) { self.cancel(); });
  stream->publish(1);
  drainEvents();
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));

  stream->listen(lifetime, [](const int &) {});
  // The stream is destroyed first, so no false comes from its own end or from ending the lifetime
  // afterwards.
  stream.reset();
  lifetime.end();
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true}));
}

TEST(StreamTest, CallbacksMayCancelOthersOrThrowWithoutStoppingTheRest) {
  Stream<int> stream;
  std::vector<std::string> log;
  runtime::Lifetime listening;
  runtime::Subscription second;
  stream.listen(listening, [&](const int &) {
    log.push_back("first");
    // Runs before the second listen gets the same value, so second never logs, not even for value
    // 1.
    second.cancel();
  });
  second = stream.listen(listening, [&](const int &) { log.push_back("second"); });
  stream.listen(listening, [&](const int &) -> void {
    log.push_back("thrower");
    // The exception does not stop last from running, for either value.
    throw std::runtime_error("listener failed");
  });
  stream.listen(listening, [&](const int &) { log.push_back("last"); });
  stream.publish(1);
  stream.publish(2);
  drainEvents();
  EXPECT_EQ(log,
            (std::vector<std::string>{"first", "thrower", "last", "first", "thrower", "last"}));
}

TEST(StreamTest, DestroyedStreamEndsItsListensAndDropsPendingValues) {
  auto stream = std::make_unique<Stream<int>>();
  int received = 0;
  runtime::Lifetime listening;
  runtime::Subscription subscription = stream->listen(listening, [&](const int &) { ++received; });
  // Value 1 is still in flight when the stream is destroyed, and it never arrives.
  stream->publish(1);
  stream.reset();
  EXPECT_FALSE(subscription.isActive());
  drainEvents();
  EXPECT_EQ(received, 0);
  // Both this call and the next come after the stream is gone; the test only requires that they
  // return with nothing to observe.
  subscription.cancel(); // nothing to end any more
  listening.end();       // the owner no longer knows the listen
}

} // namespace
} // namespace engine
