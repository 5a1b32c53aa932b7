#include "engine/async.h"
#include "engine/stream.h"
#include "testing/event_loop.h"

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
  int value = runTask(runOn(&pool, [&ranOn, owned = std::move(move_only)] {
    ranOn = QThread::currentThread();
    return *owned + 1;
  }));
  EXPECT_EQ(value, 42);
  EXPECT_NE(ranOn, QCoreApplication::instance()->thread());

  EXPECT_THROW(runTask(runOn(&pool, []() -> int { throw std::invalid_argument("bad"); })),
               std::invalid_argument);
  bool ran = false;
  runTask(runOn(&pool, [&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(StreamTest, DeliversLaterValuesInOrderOnTheMainThreadNeverInsidePublish) {
  Stream<int> stream;
  stream.publish(0); // before the listen: not delivered
  std::vector<int> received;
  std::vector<QThread *> threads;
  StreamSubscription subscription = stream.listen([&](const int &value) {
    received.push_back(value);
    threads.push_back(QThread::currentThread());
  });
  stream.publish(1);
  EXPECT_TRUE(received.empty());
  std::thread worker([&stream] {
    for (int i = 2; i <= 4; ++i) {
      stream.publish(i);
    }
  });
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return received.size() == 4; }));
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1, 2, 3, 4}));
  for (QThread *thread : threads) {
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
  }
}

TEST(StreamTest, ListenEndsWithItsOwnerOrItsSubscription) {
  Stream<int> stream;
  auto owner = std::make_unique<QObject>();
  std::vector<int> ownedReceived;
  std::vector<int> handleReceived;
  StreamSubscription owned =
      stream.listen(owner.get(), [&](const int &value) { ownedReceived.push_back(value); });
  StreamSubscription handled =
      stream.listen([&](const int &value) { handleReceived.push_back(value); });
  EXPECT_EQ(stream.listenerCount(), 2u);

  stream.publish(1);
  owner.reset(); // the value in flight must not reach the destroyed owner's listener
  handled.cancel();
  stream.publish(2);
  drainEvents();
  EXPECT_TRUE(ownedReceived.empty());
  EXPECT_TRUE(handleReceived.empty());
  EXPECT_EQ(stream.listenerCount(), 0u);
  EXPECT_FALSE(handled.active());
}

TEST(StreamTest, CallbacksMayCancelOthersOrThrowWithoutStoppingTheRest) {
  Stream<int> stream;
  std::vector<std::string> log;
  StreamSubscription second;
  StreamSubscription first = stream.listen([&](const int &) {
    log.push_back("first");
    second.cancel();
  });
  second = stream.listen([&](const int &) { log.push_back("second"); });
  StreamSubscription thrower = stream.listen([&](const int &) -> void {
    log.push_back("thrower");
    throw std::runtime_error("listener failed");
  });
  StreamSubscription last = stream.listen([&](const int &) { log.push_back("last"); });
  stream.publish(1);
  stream.publish(2);
  drainEvents();
  EXPECT_EQ(log,
            (std::vector<std::string>{"first", "thrower", "last", "first", "thrower", "last"}));
}

TEST(StreamTest, DestroyedStreamDropsPendingValuesAndLeavesSubscriptionsHarmless) {
  auto stream = std::make_unique<Stream<int>>();
  int received = 0;
  StreamSubscription subscription = stream->listen([&](const int &) { ++received; });
  stream->publish(1);
  stream.reset();
  drainEvents();
  EXPECT_EQ(received, 0);
  subscription.cancel(); // no crash, nothing to end any more
}

} // namespace
} // namespace engine
