// The engine's message bus: delivery only through the event loop and on the main thread, the
// empty reply for a channel without handler, one reply per message, and pending replies that
// are dropped when the engine goes away.
#include "engine/engine.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <optional>
#include <thread>

namespace {

using engine::BinaryMessenger;
using engine::BinaryReply;
using engine::Bytes;
using engine::Engine;
using engine::ServiceRegistry;
using testing_support::drainEvents;
using testing_support::waitUntil;

// services is declared before engine, so it is built first, is there when engine is constructed
// from it, and is destroyed after it.
class MessengerTest : public ::testing::Test {
protected:
  ServiceRegistry services;
  Engine engine{services};
};

TEST_F(MessengerTest, DeliversInBothDirectionsOnlyThroughTheEventLoop) {
  struct Direction {
    const char *name;
    BinaryMessenger &sender;
    BinaryMessenger &receiver;
  };
  // The two rows swap sender and receiver, so each direction of the bus passes the same checks on
  // the same channel name.
  const Direction directions[] = {
      {"application to host", engine.appMessenger(), engine.hostMessenger()},
      {"host to application", engine.hostMessenger(), engine.appMessenger()},
  };
  for (const Direction &d : directions) {
    SCOPED_TRACE(d.name);
    std::optional<Bytes> received;
    bool replyReturned = false;
    std::optional<Bytes> reply;
    // The handler captures this iteration's locals by reference, which is why it is removed again
    // at the end of the loop body before they go out of scope.
    d.receiver.setMessageHandler("bus/echo", [&](const Bytes &message, BinaryReply answer) {
      received = message;
      answer(Bytes{9});
      // The reply travels through the event loop as well.
      replyReturned = !reply.has_value();
    });
    d.sender.send("bus/echo", Bytes{1, 2}, [&](const Bytes &bytes) { reply = bytes; });
    // send only queues the message: if the handler had run already, received would hold the bytes
    // here.
    EXPECT_FALSE(received.has_value()) << "delivered inside send";
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(received, Bytes({1, 2}));
    EXPECT_TRUE(replyReturned);
    EXPECT_EQ(reply, Bytes{9});
    d.receiver.setMessageHandler("bus/echo", nullptr);
  }
}

// Twenty messages go out back to back and the handler records each first byte; after the queue
// drains the record must read 0, 1, ..., 19, so delivery is first in, first out.
TEST_F(MessengerTest, KeepsTheOrderOfMessages) {
  std::vector<int> order;
  engine.hostMessenger().setMessageHandler(
      "bus/order", [&](const Bytes &message, BinaryReply) { order.push_back(message.at(0)); });
  for (std::uint8_t i = 0; i < 20; ++i) {
    engine.appMessenger().send("bus/order", Bytes{i});
  }
  drainEvents();
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(order[i], i);
  }
}

TEST_F(MessengerTest, ChannelWithoutHandlerGetsAnEmptyReply) {
  engine.hostMessenger().setMessageHandler(
      "bus/removed", [](const Bytes &, BinaryReply reply) { reply(Bytes{1}); });
  // Setting nullptr takes the handler off again, so bus/removed must behave like a channel that
  // was never served and not answer with the handler's byte 1.
  engine.hostMessenger().setMessageHandler("bus/removed", nullptr);
  for (const char *channel : {"bus/never-served", "bus/removed"}) {
    SCOPED_TRACE(channel);
    std::optional<Bytes> reply;
    engine.appMessenger().send(channel, Bytes{1}, [&](const Bytes &bytes) { reply = bytes; });
    // Even the empty reply is not given inside send.
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->empty());
  }
}

TEST_F(MessengerTest, AnswersEachMessageOnce) {
  struct Case {
    const char *name;
    std::function<void(BinaryReply)> handle;
    Bytes expected;
  };
  const Case cases[] = {
      {"answered twice: the first answer counts",
       [](BinaryReply reply) {
         reply(Bytes{1});
         reply(Bytes{2});
       },
       Bytes{1}},
      {"copies answered: the first answer counts",
       [](BinaryReply reply) {
         // The expected bytes 3 show that a copy shares the one answer of the original: whichever
         // is called first wins.
         BinaryReply copy = reply;
         copy(Bytes{3});
         reply(Bytes{4});
       },
       Bytes{3}},
      {"dropped unanswered: empty reply", [](BinaryReply) {}, Bytes{}},
      {"handler throws: empty reply", [](BinaryReply) { throw std::runtime_error("broken"); },
       Bytes{}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    engine.hostMessenger().setMessageHandler(
        "bus/once", [&](const Bytes &, BinaryReply reply) { c.handle(std::move(reply)); });
    std::vector<Bytes> replies;
    engine.appMessenger().send("bus/once", Bytes{0},
                               [&](const Bytes &bytes) { replies.push_back(bytes); });
    // Draining every pending event before counting lets a second or late reply show up as a size
    // of 2.
    drainEvents();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], c.expected);
  }
}

TEST_F(MessengerTest, MessagesSentFromAnotherThreadArriveOnTheMainThread) {
  QThread *mainThread = QCoreApplication::instance()->thread();
  QThread *handlerThread = nullptr;
  QThread *replyThread = nullptr;
  // The handler moves its reply out into this variable so that it can be answered later from
  // another thread.
  BinaryReply heldReply;
  engine.hostMessenger().setMessageHandler("bus/thread", [&](const Bytes &, BinaryReply reply) {
    handlerThread = QThread::currentThread();
    heldReply = std::move(reply);
  });
  // The worker is joined before waiting, so send has finished on that thread before the test looks
  // for the handler's thread.
  std::thread sender([&] {
    engine.appMessenger().send("bus/thread", Bytes{1},
                               [&](const Bytes &) { replyThread = QThread::currentThread(); });
  });
  sender.join();
  ASSERT_TRUE(waitUntil([&] { return handlerThread != nullptr; }));
  EXPECT_EQ(handlerThread, mainThread);

  // A reply given on a worker thread also reaches the sender on the main thread.
  std::thread answerer([reply = std::move(heldReply)] { reply(Bytes{2}); });
  answerer.join();
  ASSERT_TRUE(waitUntil([&] { return replyThread != nullptr; }));
  EXPECT_EQ(replyThread, mainThread);
}

TEST(MessengerLifetime, EngineGoingAwayDropsPendingRepliesAndMessages) {
  ServiceRegistry services;
  auto engine = std::make_unique<Engine>(services);
  // Each reply callback takes the only owning pointer to one shared int, so each weak_ptr watch
  // expires only when every copy of that callback is gone.
  auto replyOwner = std::make_shared<int>(0);
  auto queuedOwner = std::make_shared<int>(0);
  std::weak_ptr<int> replyWatch = replyOwner;
  std::weak_ptr<int> queuedWatch = queuedOwner;
  int callbacks = 0;
  BinaryReply heldReply;
  bool queuedDelivered = false;
  engine->hostMessenger().setMessageHandler(
      "bus/held", [&](const Bytes &, BinaryReply reply) { heldReply = std::move(reply); });
  engine->hostMessenger().setMessageHandler(
      "bus/queued", [&](const Bytes &, BinaryReply) { queuedDelivered = true; });

  engine->appMessenger().send(
      "bus/held", Bytes{1},
      [&callbacks, owner = std::move(replyOwner)](const Bytes &) { ++callbacks; });
  // The first message is delivered and its reply held before the second is sent, so only the
  // second is still queued when the engine is reset.
  ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(heldReply); }));
  // Still in the queue when the engine goes away.
  engine->appMessenger().send(
      "bus/queued", Bytes{2},
      [&callbacks, owner = std::move(queuedOwner)](const Bytes &) { ++callbacks; });
  engine.reset();
  EXPECT_TRUE(queuedWatch.expired()) << "a queued message kept its reply callback alive";

  heldReply(Bytes{3}); // the handler answers after the engine has gone
  // Releasing the held reply drops the last reference the test has to the first callback, so its
  // watch can expire.
  heldReply = nullptr;
  // Draining runs anything the reply or the engine's teardown may have posted, so a late delivery
  // or callback would be counted below.
  drainEvents();
  EXPECT_FALSE(queuedDelivered);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(replyWatch.expired()) << "a dropped reply callback was kept alive";
}

} // namespace
