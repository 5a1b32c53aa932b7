// Method channels: calls in both directions, the three kinds of reply, answers that come late,
// twice or never, handlers that throw, and channels or engines that go away mid-call.
#include "value_printer.h"

#include "engine/engine.h"
#include "engine/method_channel.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using engine::BinaryMessenger;
using engine::Bytes;
using engine::Engine;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodReply;
using engine::MethodResult;
using engine::MissingPluginException;
using engine::PlatformException;
using engine::ServiceRegistry;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// Server and client channels meet by this shared name; a channel on a different name reaches no
// handler.
constexpr const char *kMethodsChannel = "test/methods";

// Serves "echo" (answers with method and arguments), "fail" (an error reply), "hold" (keeps the
// result for the test to answer) and nothing else.
class EchoHandler {
public:
  // Every call is counted before dispatch, unknown methods included, so tests can tell whether and
  // how often the handler ran.
  void operator()(const MethodCall &call, std::unique_ptr<MethodResult> result) {
    ++calls;
    if (call.method == "echo") {
      result->success(Value(ValueMap{{"method", call.method}, {"arguments", call.arguments}}));
    } else if (call.method == "fail") {
      result->error("BAD_ARGS", "Missing 'text'", call.arguments);
    } else if (call.method == "hold") {
      // Storing a new result destroys any result held from an earlier hold call that was never
      // answered.
      held = std::move(result);
    } else {
      result->notImplemented();
    }
  }

  int calls = 0;
  std::unique_ptr<MethodResult> held;
};

// Members are destroyed in reverse order, so both channels go before handler, whose operator the
// server channel's handler calls, and before engine and services.
class MethodChannelTest : public ::testing::Test {
protected:
  // The handler sits on `server`'s end; calls go out from `client`'s end.
  void serve(BinaryMessenger &server) {
    // Assigning replaces any earlier server channel; the handler forwards to the member handler so
    // tests can read its call count and held result.
    serverChannel = std::make_unique<MethodChannel>(kMethodsChannel, server);
    serverChannel->setMethodCallHandler(
        [this](const MethodCall &call, std::unique_ptr<MethodResult> result) {
          handler(call, std::move(result));
        });
  }

  // Waits on the callback form of a call; if no reply comes the EXPECT records the failure and a
  // default MethodReply is returned so the caller can keep checking.
  MethodReply invokeAndWait(MethodChannel &channel, const std::string &method,
                            const Value &arguments = Value()) {
    std::optional<MethodReply> reply;
    channel.invokeMethod(method, arguments, [&](const MethodReply &r) { reply = r; });
    EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }));
    return reply.value_or(MethodReply{});
  }

  ServiceRegistry services;
  Engine engine{services};
  EchoHandler handler;
  std::unique_ptr<MethodChannel> serverChannel;
  MethodChannel appChannel{kMethodsChannel, engine.appMessenger()};
};

TEST_F(MethodChannelTest, CallsGoBothWays) {
  struct Direction {
    const char *name;
    BinaryMessenger &server;
    BinaryMessenger &client;
  };
  const Direction directions[] = {
      {"application calls host", engine.hostMessenger(), engine.appMessenger()},
      {"host calls application", engine.appMessenger(), engine.hostMessenger()},
  };
  // The arguments mix a string and bytes, and the echo must bring both back unchanged in each
  // direction.
  const Value arguments(ValueMap{{"text", "Hallo"}, {"data", engine::Bytes{1, 2}}});
  for (const Direction &d : directions) {
    SCOPED_TRACE(d.name);
    serve(d.server);
    MethodChannel client(kMethodsChannel, d.client);
    const Value result = runTask(client.call("echo", arguments));
    EXPECT_EQ(result, Value(ValueMap{{"method", "echo"}, {"arguments", arguments}}));
    // Resetting takes this row's handler off its messenger before the next row serves the other
    // end.
    serverChannel.reset();
  }
}

TEST_F(MethodChannelTest, HandlerNeverRunsInsideTheCall) {
  serve(engine.hostMessenger());
  std::optional<MethodReply> reply;
  appChannel.invokeMethod("echo", Value(1), [&](const MethodReply &r) { reply = r; });
  // No handler call right after invokeMethod shows the call is only queued.
  EXPECT_EQ(handler.calls, 0);
  ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(reply->kind, MethodReply::Kind::Success);
}

TEST_F(MethodChannelTest, ErrorReplyCarriesCodeMessageAndDetails) {
  serve(engine.hostMessenger());
  try {
    // The error's details are the call's own arguments, since the handler passes them back
    // unchanged.
    runTask(appChannel.call("fail", Value(ValueMap{{"given", 3}})));
    FAIL() << "no exception";
  } catch (const PlatformException &error) {
    EXPECT_EQ(error.code(), "BAD_ARGS");
    EXPECT_EQ(error.message(), std::optional<std::string>("Missing 'text'"));
    EXPECT_EQ(error.details(), Value(ValueMap{{"given", 3}}));
  }
}

TEST_F(MethodChannelTest, NotImplementedForUnknownChannelAndRejectedMethod) {
  serve(engine.hostMessenger());
  MethodChannel unserved("test/nobody-serves-this", engine.appMessenger());
  struct Case {
    const char *name;
    MethodChannel &channel;
    const char *method;
  };
  // Both cases expect NotImplemented on the callback path and MissingPluginException when the same
  // call is awaited as a task.
  const Case cases[] = {
      {"channel without handler", unserved, "echo"},
      {"method the handler does not serve", appChannel, "isDeviceConnected"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(invokeAndWait(c.channel, c.method).kind, MethodReply::Kind::NotImplemented);
    EXPECT_THROW(runTask(c.channel.call(c.method)), MissingPluginException);
  }
}

TEST_F(MethodChannelTest, HandlerMayAnswerLater) {
  serve(engine.hostMessenger());
  std::optional<MethodReply> reply;
  appChannel.invokeMethod("hold", Value(), [&](const MethodReply &r) { reply = r; });
  // After the handler has stored the result, draining all events shows that nothing answers on its
  // own while the result is held.
  ASSERT_TRUE(waitUntil([&] { return handler.held != nullptr; }));
  drainEvents();
  EXPECT_FALSE(reply.has_value());

  handler.held->success(Value("later"));
  ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->kind, MethodReply::Kind::Success);
  EXPECT_EQ(reply->value, Value("later"));
}

TEST_F(MethodChannelTest, SecondAnswerIsIgnored) {
  serve(engine.hostMessenger());
  int replies = 0;
  std::optional<MethodReply> reply;
  appChannel.invokeMethod("hold", Value(), [&](const MethodReply &r) {
    ++replies;
    reply = r;
  });
  ASSERT_TRUE(waitUntil([&] { return handler.held != nullptr; }));
  // Success, error and notImplemented on one result: only the first reaches the caller, as the
  // replies count shows.
  handler.held->success(Value(1));
  handler.held->error("LATE", "too late");
  handler.held->notImplemented();
  handler.held.reset(); // and no NO_REPLY either
  drainEvents();
  EXPECT_EQ(replies, 1);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->kind, MethodReply::Kind::Success);
  EXPECT_EQ(reply->value, Value(1));
}

TEST_F(MethodChannelTest, UnansweredResultRepliesNoReply) {
  struct Case {
    const char *name;
    std::function<void(std::unique_ptr<MethodResult> &)> handle;
  };
  std::unique_ptr<MethodResult> kept;
  // A result destroyed without an answer, whether inside the handler or on a later turn of the
  // event loop, must reach the caller as an error with code NO_REPLY.
  const Case cases[] = {
      {"dropped inside the handler", [](std::unique_ptr<MethodResult> &result) { result.reset(); }},
      {"kept and dropped later",
       [&](std::unique_ptr<MethodResult> &result) {
         kept = std::move(result);
         // QueuedConnection posts the lambda to the application's event loop, so the kept result
         // is dropped only after the handler has returned.
         QMetaObject::invokeMethod(
             QCoreApplication::instance(), [&] { kept.reset(); }, Qt::QueuedConnection);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A server made for each row is destroyed at the end of that row, so each case starts with
    // only its own handler on the channel.
    MethodChannel server(kMethodsChannel, engine.hostMessenger());
    server.setMethodCallHandler(
        [&](const MethodCall &, std::unique_ptr<MethodResult> result) { c.handle(result); });
    const MethodReply reply = invokeAndWait(appChannel, "anything");
    EXPECT_EQ(reply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply.error.code, "NO_REPLY");
  }
}

TEST_F(MethodChannelTest, ThrowingHandlerRepliesHandlerException) {
  std::unique_ptr<MethodResult> kept;
  MethodChannel server(kMethodsChannel, engine.hostMessenger());
  // The handler throws whether or not it moved the result out first; both must end the call with
  // HANDLER_EXCEPTION and the exception's text as message.
  server.setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
    if (call.method == "keepThenThrow") {
      kept = std::move(result);
    }
    throw std::runtime_error("device table is empty");
  });
  for (const char *method : {"throw", "keepThenThrow"}) {
    SCOPED_TRACE(method);
    try {
      runTask(appChannel.call(method));
      FAIL() << "no exception";
    } catch (const PlatformException &error) {
      EXPECT_EQ(error.code(), "HANDLER_EXCEPTION");
      EXPECT_EQ(error.message(), std::optional<std::string>("device table is empty"));
    }
  }
  // The result the handler kept can no longer answer.
  ASSERT_NE(kept, nullptr);
  kept->success(Value(1));
  kept.reset();
  // Draining lets any reply posted by the late success run before the fixture is torn down.
  drainEvents();
}

TEST_F(MethodChannelTest, DestroyedChannelRemovesItsHandler) {
  serve(engine.hostMessenger());
  EXPECT_EQ(invokeAndWait(appChannel, "echo").kind, MethodReply::Kind::Success);
  // Destroying the server channel takes its handler off the messenger, so the same call now finds
  // no handler.
  serverChannel.reset();
  EXPECT_EQ(invokeAndWait(appChannel, "echo").kind, MethodReply::Kind::NotImplemented);
}

TEST_F(MethodChannelTest, ReplyForADestroyedCallingChannelStillCompletesTheCall) {
  serve(engine.hostMessenger());
  auto caller = std::make_unique<MethodChannel>(kMethodsChannel, engine.appMessenger());
  // The call's task is kept by the test, so it outlives the channel that made it.
  QCoro::Task<Value> task = caller->call("hold", Value());
  std::optional<MethodReply> reply;
  caller->invokeMethod("hold", Value(), [&](const MethodReply &r) { reply = r; });
  caller.reset();
  // A count of 2 means both calls reached the handler, the second replacing the held result of the
  // first.
  ASSERT_TRUE(waitUntil([&] { return handler.calls == 2; }));
  handler.held->success(Value("second"));
  ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->value, Value("second"));
  // The first call's result was replaced in the handler, so it answers NO_REPLY.
  EXPECT_THROW(runTask(std::move(task)), PlatformException);
}

TEST_F(MethodChannelTest, MalformedCallGetsAnErrorReply) {
  serve(engine.hostMessenger());
  std::optional<MethodReply> reply;
  // Raw bytes sent past MethodChannel cannot be decoded as a call; the reply is decoded by hand
  // and the handler must not have been called.
  engine.appMessenger().send(kMethodsChannel, Bytes{0xFF, 0x00}, [&](const Bytes &bytes) {
    reply = engine::codec::decodeReply(bytes);
  });
  ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->kind, MethodReply::Kind::Error);
  EXPECT_EQ(reply->error.code, "MALFORMED_CALL");
  EXPECT_EQ(handler.calls, 0);
}

TEST(MethodChannelLifetime, EngineGoingAwayEndsAWaitingCallWithNoReply) {
  ServiceRegistry services;
  auto engine = std::make_unique<Engine>(services);
  std::unique_ptr<MethodResult> held;
  // The task lives in an optional declared outside the block, so it survives both channels, which
  // are destroyed at the block's end before the engine goes.
  std::optional<QCoro::Task<Value>> task;
  {
    MethodChannel server(kMethodsChannel, engine->hostMessenger());
    server.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
      held = std::move(result);
    });
    MethodChannel client(kMethodsChannel, engine->appMessenger());
    task.emplace(client.call("hold", Value()));
    ASSERT_TRUE(waitUntil([&] { return held != nullptr; }));
  }
  engine.reset();
  held->success(Value("after the engine")); // dropped: the engine is gone
  // Destroying the held result is the last step before the task is run, which must then end with
  // NO_REPLY.
  held.reset();
  try {
    runTask(std::move(*task));
    FAIL() << "no exception";
  } catch (const PlatformException &error) {
    EXPECT_EQ(error.code(), "NO_REPLY");
  }
}

} // namespace
