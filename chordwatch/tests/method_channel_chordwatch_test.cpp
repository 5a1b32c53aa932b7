// The application end of "chordwatch/events" against a host that sends what a test tells it.
#include "chordwatch/api/chordwatch.h"
#include "chordwatch/api/method_channel_chordwatch.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/service_registry.h"
#include "fake_chordwatch_platform.h"
#include "runtime/tasks.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace chordwatch {
namespace {

using engine::Value;
using engine::ValueMap;

// The host end: keeps the sink of every listen and which ones were cancelled.
class ScriptedHost : public engine::StreamHandler {
public:
  // Records the arguments and keeps the sink, so tests can later push events into it. Returning no
  // error accepts the listen.
  std::optional<engine::ErrorReply> onListen(const Value &arguments,
                                             std::shared_ptr<engine::EventSink> sink) override {
    listenArguments.push_back(arguments);
    sinks.push_back(std::move(sink));
    return std::nullopt;
  }
  // Records which sink was cancelled, so a test can match it against the sinks that onListen kept.
  std::optional<engine::ErrorReply>
  onCancel(const Value &, const std::shared_ptr<engine::EventSink> &sink) override {
    cancelled.push_back(sink);
    return std::nullopt;
  }
  std::vector<Value> listenArguments;
  std::vector<std::shared_ptr<engine::EventSink>> sinks;
  std::vector<std::shared_ptr<engine::EventSink>> cancelled;
};

class MethodChannelChordwatchTest : public testing::Test {
protected:
  // The host end registers on a plug-in registrar's messenger and the platform on the application
  // messenger, so traffic between them passes through the engine. The engine member is declared
  // before both, so it exists when they are built.
  MethodChannelChordwatchTest()
      : hostChannel("chordwatch/events", engine.registrarForPlugin("Host").messenger()),
        platform(engine.appMessenger()) {
    hostChannel.setStreamHandler(host);
  }

  std::unique_ptr<HotkeyEventListen> listen(std::vector<HotkeyEvent> *received,
                                            const runtime::Lifetime &owner) {
    auto listen = platform.streamHotkeyEvents();
    // The callback is attached before the wait, so no event sent right after the listen reaches
    // the host is lost.
    listen->events.listen(owner,
                          [received](const HotkeyEvent &event) { received->push_back(event); });
    // Counts the sinks after the listen was started, then waits for one more. The returned listen
    // is then known to be live at the host.
    const std::size_t before = host->sinks.size();
    EXPECT_TRUE(testing_support::waitUntil([&] { return host->sinks.size() == before + 1; }));
    return listen;
  }

  engine::ServiceRegistry services;
  engine::Engine engine{services};
  std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
  engine::EventChannel hostChannel;
  MethodChannelChordwatch platform;
};

// Unreadable events go to the uncaught-error handler, with "the hotkey event stream" as the
// context. The stream keeps delivering the readable ones.
TEST_F(MethodChannelChordwatchTest, MapsEveryEventAndDropsOnlyTheUnreadableOnes) {
  std::vector<std::pair<std::string, std::string>> uncaught;
  runtime::ScopedUncaughtErrorHandler handler(
      [&](std::exception_ptr error, const std::string &what) {
        uncaught.emplace_back(runtime::describeError(error), what);
      });
  std::vector<HotkeyEvent> received;
  runtime::Lifetime listening;
  auto events = listen(&received, listening);
  // The listen sends no arguments.
  EXPECT_TRUE(host->listenArguments.front().isNull());

  auto &sink = host->sinks.front();
  // Of the five events, two cannot be read: the unknown type "press" and the value that is not a
  // map. Code 52 is still delivered, as an event with no key.
  sink->success(Value(ValueMap{{"key", 54}, {"type", "down"}}));
  sink->success(Value(ValueMap{{"key", 54}, {"type", "press"}}));
  sink->success(Value("not a map"));
  sink->success(Value(ValueMap{{"key", 52}, {"type", "repeat"}}));
  sink->success(Value(ValueMap{{"key", 54}, {"type", "up"}}));
  // Waits for the three readable events, then drains so that any late delivery would show in the
  // comparison.
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.size() == 3; }));
  testing_support::drainEvents();

  EXPECT_EQ(received, (std::vector<HotkeyEvent>{{physical_keys::kMetaRight, HotkeyEventType::down},
                                                {std::nullopt, HotkeyEventType::repeat},
                                                {physical_keys::kMetaRight, HotkeyEventType::up}}));
  // The errors come in the order they were sent, each with the message fromMap gives for it.
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_EQ(uncaught[0].first, "Unknown HotkeyEventType: press");
  EXPECT_EQ(uncaught[1].first, "A hotkey event must be a map");
  EXPECT_EQ(uncaught[0].second, "the hotkey event stream");
}

TEST_F(MethodChannelChordwatchTest, EachStreamIsAListenOfItsOwnThatEndsWhenDropped) {
  std::vector<HotkeyEvent> first;
  std::vector<HotkeyEvent> second;
  runtime::Lifetime listening;
  auto firstListen = listen(&first, listening);
  auto secondListen = listen(&second, listening);
  ASSERT_EQ(host->sinks.size(), 2u);

  // Dropping the first listen must cancel exactly that listen's sink at the host.
  firstListen.reset();
  ASSERT_TRUE(testing_support::waitUntil([&] { return host->cancelled.size() == 1; }));
  EXPECT_EQ(host->cancelled.front(), host->sinks[0]);
  // The second sink still delivers after the first is cancelled, and nothing reaches the first
  // listener.
  host->sinks[1]->success(Value(ValueMap{{"key", 0}, {"type", "down"}}));
  ASSERT_TRUE(testing_support::waitUntil([&] { return second.size() == 1; }));
  EXPECT_TRUE(first.empty());
}

// A listen goes to the installed platform; with none installed (no engine runs for the
// application) it fails at once, naming the plug-in.
TEST(InstalledChordwatchPlatform, ServesTheListensAndNoneFailsThemAtOnce) {
  {
    // The platform is installed only inside this block, so the listen goes to the fake and the
    // fake counts it.
    auto platform = std::make_shared<FakeChordwatchPlatform>();
    engine::ScopedService<ChordwatchPlatform> installed(platform);
    auto listen = Chordwatch::streamHotkeyEvents();
    EXPECT_EQ(platform->openListens(), 1u);
  }
  try {
    // With nothing installed, the listen fails at once with a runtime_error whose exact text is
    // checked.
    Chordwatch::streamHotkeyEvents();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "chordwatch: no application messenger is installed");
  }
}

} // namespace
} // namespace chordwatch
