// Event channels: each listen has its own sink and gets only its own events, a cancel reaches
// the host with the listen's arguments, and neither side calls into a listen that has ended.
#include "value_printer.h"

#include "engine/engine.h"
#include "engine/event_channel.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using engine::Engine;
using engine::ErrorReply;
using engine::EventCallbacks;
using engine::EventChannel;
using engine::EventSink;
using engine::EventSubscription;
using engine::ServiceRegistry;
using engine::StreamHandler;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using testing_support::drainEvents;
using testing_support::waitUntil;

// Both the host and the application channel use this name, which is how the engine pairs them.
constexpr const char *kEventsChannel = "test/events";

// Keeps each listen's sink by the "device" argument; refuses a listen for device "refused".
class DeviceStreams : public StreamHandler {
public:
  // Returning an ErrorReply refuses the listen, and the application side gets it through its error
  // callback with the arguments as details.
  std::optional<ErrorReply> onListen(const Value &arguments,
                                     std::shared_ptr<EventSink> sink) override {
    const std::string device = arguments.asMap().find(std::string("device"))->asString();
    if (device == "refused") {
      return ErrorReply{"NO_DEVICE", std::string("No such device"), arguments};
    }
    if (device == "greeting") {
      // This event is sent before the sink is stored and before onListen returns;
      // EventsSentDuringTheListenArrive checks it still arrives.
      sink->success(Value("hello")); // an event sent while the listen is being set up
    }
    // Storing the sink is what the fixture's listen() waits for, so a test can send events as soon
    // as it returns.
    sinks[device] = std::move(sink);
    return std::nullopt;
  }
  // Keeps both the arguments and the sink, so a test can check that a cancel names the right
  // listen.
  std::optional<ErrorReply> onCancel(const Value &arguments,
                                     const std::shared_ptr<EventSink> &sink) override {
    cancelled.push_back(arguments);
    cancelledSinks.push_back(sink);
    return std::nullopt;
  }

  std::map<std::string, std::shared_ptr<EventSink>> sinks;
  std::vector<Value> cancelled;
  std::vector<std::shared_ptr<EventSink>> cancelledSinks;
};

// What one application-side listen received.
struct Received {
  std::vector<Value> events;
  std::vector<ErrorReply> errors;
  int done = 0;

  // The callbacks capture `this`; each test declares its Received before the subscription so that
  // it outlives it.
  EventCallbacks callbacks() {
    return EventCallbacks{[this](const Value &event) { events.push_back(event); },
                          [this](const ErrorReply &error) { errors.push_back(error); },
                          [this] { ++done; }};
  }
};

Value device(const std::string &name) {
  return Value(ValueMap{{"device", name}});
}

class EventChannelTest : public ::testing::Test {
protected:
  // The handler is set before any listen, so the first listen already reaches DeviceStreams.
  EventChannelTest() { hostChannel->setStreamHandler(streams); }

  // Waits until the host has stored the sink; EXPECT is used rather than ASSERT because the
  // function returns a value.
  std::unique_ptr<EventSubscription> listen(const std::string &name, Received &received) {
    auto subscription = appChannel.listen(device(name), received.callbacks());
    EXPECT_TRUE(waitUntil([&] { return streams->sinks.count(name) == 1; }));
    return subscription;
  }

  ServiceRegistry services;
  Engine engine{services};
  std::shared_ptr<DeviceStreams> streams = std::make_shared<DeviceStreams>();
  // Held by pointer so that tests can destroy or keep the host channel independently of the rest
  // of the fixture.
  std::unique_ptr<EventChannel> hostChannel =
      std::make_unique<EventChannel>(kEventsChannel, engine.hostMessenger());
  EventChannel appChannel{kEventsChannel, engine.appMessenger()};
};

TEST_F(EventChannelTest, TwoListensEachGetOnlyTheirOwnEvents) {
  Received a;
  Received b;
  auto subscriptionA = listen("a", a);
  auto subscriptionB = listen("b", b);
  streams->sinks["a"]->success(Value(1));
  streams->sinks["b"]->success(Value(2));
  streams->sinks["a"]->success(Value(3));
  streams->sinks["b"]->error("UNPLUGGED", "Device removed", Value(7));
  // Waiting for the expected counts and then draining lets any stray extra events arrive before
  // the checks.
  ASSERT_TRUE(waitUntil([&] { return a.events.size() == 2 && b.errors.size() == 1; }));
  drainEvents();
  EXPECT_EQ(a.events, (std::vector<Value>{Value(1), Value(3)}));
  EXPECT_TRUE(a.errors.empty());
  EXPECT_EQ(b.events, std::vector<Value>{Value(2)});
  EXPECT_EQ(b.errors[0].code, "UNPLUGGED");
  EXPECT_EQ(b.errors[0].message, std::optional<std::string>("Device removed"));
  EXPECT_EQ(b.errors[0].details, Value(7));
}

TEST_F(EventChannelTest, CancelCarriesTheListensArgumentsAndLeavesTheOtherRunning) {
  Received a;
  Received b;
  auto subscriptionA = listen("a", a);
  auto subscriptionB = listen("b", b);
  // Only A is cancelled; the checks below show that B's sink stays active and still delivers.
  subscriptionA->cancel();
  ASSERT_TRUE(waitUntil([&] { return streams->cancelled.size() == 1; }));
  EXPECT_EQ(streams->cancelled[0], device("a"));
  EXPECT_EQ(streams->cancelledSinks[0], streams->sinks["a"]);
  EXPECT_FALSE(streams->sinks["a"]->active());
  EXPECT_TRUE(streams->sinks["b"]->active());

  // A's sink is inactive after the cancel, so this event must not reach a.
  streams->sinks["a"]->success(Value("after cancel")); // dropped, no crash
  streams->sinks["b"]->success(Value("still running"));
  ASSERT_TRUE(waitUntil([&] { return b.events.size() == 1; }));
  drainEvents();
  EXPECT_TRUE(a.events.empty());
  EXPECT_EQ(b.events, std::vector<Value>{Value("still running")});
  EXPECT_EQ(a.done, 0);
}

TEST_F(EventChannelTest, DestroyedSubscriptionCancelsAndHearsNothingMore) {
  Received a;
  auto subscription = listen("a", a);
  // This event is on its way while the subscription goes; it must not reach the callbacks.
  streams->sinks["a"]->success(Value("in flight"));
  // Resetting the subscription has to cancel on the host and drop the event already on its way.
  subscription.reset();
  ASSERT_TRUE(waitUntil([&] { return streams->cancelled.size() == 1; }));
  drainEvents();
  EXPECT_EQ(streams->cancelled[0], device("a"));
  EXPECT_TRUE(a.events.empty());
}

TEST_F(EventChannelTest, CallbackMayDestroyItsOwnSubscription) {
  Received a;
  std::unique_ptr<EventSubscription> subscription;
  // The event callback resets its own subscription on the first event, so the second event must
  // not be delivered; error and done callbacks are left null.
  subscription = appChannel.listen(device("a"), EventCallbacks{[&](const Value &event) {
                                                                 a.events.push_back(event);
                                                                 subscription.reset();
                                                               },
                                                               nullptr, nullptr});
  ASSERT_TRUE(waitUntil([&] { return streams->sinks.count("a") == 1; }));
  streams->sinks["a"]->success(Value(1));
  streams->sinks["a"]->success(Value(2));
  ASSERT_TRUE(waitUntil([&] { return streams->cancelled.size() == 1; }));
  drainEvents();
  EXPECT_EQ(a.events, std::vector<Value>{Value(1)});
}

TEST_F(EventChannelTest, EndOfStreamEndsTheListenOnBothSides) {
  Received a;
  auto subscription = listen("a", a);
  std::shared_ptr<EventSink> sink = streams->sinks["a"];
  sink->success(Value(1));
  // endOfStream makes the sink inactive at once, so the later success and the second endOfStream
  // are ignored and done is counted once.
  sink->endOfStream();
  EXPECT_FALSE(sink->active());
  sink->success(Value(2));
  sink->endOfStream();
  ASSERT_TRUE(waitUntil([&] { return a.done == 1; }));
  drainEvents();
  EXPECT_EQ(a.events, std::vector<Value>{Value(1)});
  EXPECT_EQ(a.done, 1);
  subscription.reset(); // a finished listen is not cancelled again
  drainEvents();
  EXPECT_TRUE(streams->cancelled.empty());
}

TEST_F(EventChannelTest, EventsSentDuringTheListenArrive) {
  Received greeting;
  auto subscription = listen("greeting", greeting);
  ASSERT_TRUE(waitUntil([&] { return greeting.events.size() == 1; }));
  EXPECT_EQ(greeting.events[0], Value("hello"));
}

TEST_F(EventChannelTest, RefusedOrUnservedListenReportsAnError) {
  Received refused;
  // The refused listen gets NO_DEVICE from onListen, while the unserved channel has no handler on
  // the host and gets NOT_IMPLEMENTED.
  auto refusedSubscription = appChannel.listen(device("refused"), refused.callbacks());
  EventChannel unserved("test/unserved-events", engine.appMessenger());
  Received missing;
  auto missingSubscription = unserved.listen(device("x"), missing.callbacks());
  ASSERT_TRUE(waitUntil([&] { return refused.errors.size() == 1 && missing.errors.size() == 1; }));
  EXPECT_EQ(refused.errors[0].code, "NO_DEVICE");
  EXPECT_EQ(refused.errors[0].details, device("refused"));
  EXPECT_EQ(missing.errors[0].code, "NOT_IMPLEMENTED");
  // A listen that was refused never started, so dropping it sends no cancel.
  refusedSubscription.reset();
  drainEvents();
  EXPECT_TRUE(streams->cancelled.empty());
}

TEST_F(EventChannelTest, SinkOutlivingTheHostChannelIsHarmless) {
  Received a;
  auto subscription = listen("a", a);
  std::shared_ptr<EventSink> sink = streams->sinks["a"];
  // Destroying the host channel deactivates its sinks; calls on them afterwards must reach no
  // callback.
  hostChannel.reset();
  EXPECT_FALSE(sink->active());
  sink->success(Value(1));
  sink->error("E");
  sink->endOfStream();
  drainEvents();
  EXPECT_TRUE(a.events.empty());
  EXPECT_EQ(a.done, 0);
}

TEST_F(EventChannelTest, ReplacingTheStreamHandlerEndsItsListens) {
  Received a;
  auto subscription = listen("a", a);
  std::shared_ptr<EventSink> oldSink = streams->sinks["a"];
  auto newStreams = std::make_shared<DeviceStreams>();
  // Replacing the handler ends the old handler's listens, and new listens go to the new handler.
  hostChannel->setStreamHandler(newStreams);
  EXPECT_FALSE(oldSink->active());

  Received b;
  auto second = appChannel.listen(device("b"), b.callbacks());
  ASSERT_TRUE(waitUntil([&] { return newStreams->sinks.count("b") == 1; }));
  newStreams->sinks["b"]->success(Value(5));
  ASSERT_TRUE(waitUntil([&] { return b.events.size() == 1; }));
}

} // namespace
