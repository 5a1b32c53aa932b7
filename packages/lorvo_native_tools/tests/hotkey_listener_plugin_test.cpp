// The keyboard listener's channels, end to end through the engine on simulated key monitors.
#include "lorvo_native_tools_native/hotkey_listener_plugin.h"
#include "lorvo_native_tools_native/lorvo_native_tools_plugin.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/service_registry.h"
#include "platform/simulated/simulated_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lorvo_native_tools {
namespace {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using platform::KeyEvent;
using platform::KeyEventType;
using platform::SimulatedKeyMonitorsPlatform;
using Stream = SimulatedKeyMonitorsPlatform::Stream;
namespace flags = platform::modifier_flags;
namespace device = platform::device_modifier_flags;

// What the application receives: {"keyCode", "status"} as a pair.
using Sent = std::pair<std::int64_t, std::string>;

// The plug-in's listens to the key streams, both together.
std::size_t keyListens(const SimulatedKeyMonitorsPlatform &monitors) {
  // Adds the listener counts of the local and global streams. One active listen gives 2, one per
  // stream, and 0 means no stream is monitored. A count of 2 with several listens open therefore
  // shows that listens share one listener per stream.
  return monitors.listenerCount(Stream::Local) + monitors.listenerCount(Stream::Global);
}

// KeyEvent fields run in this order: type, code, repeat flag, modifier mask. Key downs and ups
// carry a zero mask, and repeat defaults to false, which makes a first press.
KeyEvent keyDown(std::uint16_t code, bool repeat = false) {
  return {KeyEventType::KeyDown, code, repeat, 0};
}
KeyEvent keyUp(std::uint16_t code) {
  return {KeyEventType::KeyUp, code, false, 0};
}
// The mask is the whole modifier state after the change. A release is modelled by passing 0, or by
// passing whatever other held keys still set.
KeyEvent flagsChanged(std::uint16_t code, std::uint64_t modifierFlags) {
  return {KeyEventType::FlagsChanged, code, false, modifierFlags};
}

// Builds the {"keyCodes": [...]} map that both listen and cancel take. An empty vector gives an
// empty list, which the "empty_list" case shows is accepted without error.
Value listenArguments(std::vector<std::int64_t> codes) {
  ValueList list;
  for (std::int64_t code : codes) {
    // Codes go in as integer Values. The bad-argument cases pass doubles and text against this.
    list.push_back(code);
  }
  return Value(ValueMap{{"keyCodes", list}});
}

// One listen as the application holds it.
struct Listen {
  // Owning the subscription keeps the listen open. Resetting it sends the cancel to the host.
  std::unique_ptr<engine::EventSubscription> subscription;
  // Reports in arrival order, each as (keyCode, status).
  std::vector<Sent> received;
  // Set by onError when the host refuses the listen arguments.
  std::optional<engine::ErrorReply> error;
  // Set by onDone once the host ends the stream.
  bool ended = false;
};

// Wires a simulated platform into an engine with the umbrella plug-in registered. It then opens
// the application's ends of the listener's event and method channels, which every test drives.
class KeyboardListenerHarness {
public:
  KeyboardListenerHarness() {
    // The umbrella registers every sub-plug-in, each of which needs its services.
    platform::SimulatedPlatform simulated;
    // The monitors and accessibility members already hold their objects here, because default
    // member initialisers run before the constructor body.
    simulated.keyMonitors = monitors;
    simulated.accessibility = accessibility;
    simulated.installInto(services);
    // The engine is built from the services, so they must be installed first.
    engine = std::make_unique<engine::Engine>(services);
    // Registering before the channels are opened means the host's handlers are in place before any
    // listen or call is sent.
    LorvoNativeToolsPlugin::registerWith(
        engine->registrarForPlugin(LorvoNativeToolsPlugin::kRegistrarKey));
    events = std::make_unique<engine::EventChannel>(HotkeyListenerPlugin::kEventChannel,
                                                    engine->appMessenger());
    methods = std::make_unique<engine::MethodChannel>(HotkeyListenerPlugin::kMethodChannel,
                                                      engine->appMessenger());
  }
  // Ends the subscriptions first, then drops the channels, then the engine. The lifetime test
  // below tears down in the same order.
  ~KeyboardListenerHarness() {
    listens.clear();
    events.reset();
    methods.reset();
    engine.reset();
  }

  // Starts a listen and waits until the host has taken it (or refused it).
  Listen &listen(const Value &arguments) {
    // The Listen lives on the heap. The pointer captured by the callbacks, and the reference
    // returned to the test, then stay valid while the listens vector grows.
    auto listen = std::make_unique<Listen>();
    Listen *target = listen.get();
    engine::EventCallbacks callbacks;
    // Each event is taken to be a map holding keyCode and status; the lookups are dereferenced
    // without a check.
    callbacks.onEvent = [target](const Value &event) {
      const ValueMap &map = event.asMap();
      target->received.emplace_back(map.find(std::string("keyCode"))->asInt(),
                                    map.find(std::string("status"))->asString());
    };
    callbacks.onError = [target](const engine::ErrorReply &error) { target->error = error; };
    callbacks.onDone = [target] { target->ended = true; };
    // The returned subscription is stored before the round trip, so the listen stays open while
    // the host handles it.
    target->subscription = events->listen(arguments, std::move(callbacks));
    listens.push_back(std::move(listen));
    // A method call sent after the listen is answered after the host has handled the listen.
    roundTrip();
    return *target;
  }

  void cancel(Listen &listen) {
    // Destroying the subscription is what sends the cancel. The round trip then waits until the
    // host has processed it.
    listen.subscription.reset();
    roundTrip();
  }

  // Invokes the method with a null argument and blocks until a reply arrives. If the wait fails,
  // the expectation reports the method name and a default MethodReply is returned.
  engine::MethodReply call(const std::string &method) {
    std::optional<engine::MethodReply> reply;
    methods->invokeMethod(method, Value(), [&](const engine::MethodReply &r) { reply = r; });
    EXPECT_TRUE(testing_support::waitUntil([&] { return reply.has_value(); })) << method;
    return reply.value_or(engine::MethodReply{});
  }

  // Only the arrival of a reply matters here, not whether the plug-in implements the method.
  void roundTrip() { call("roundTrip"); }

  // Injected events may be queued rather than delivered at once, which is why tests call settle
  // before checking reports.
  void injectLocal(const KeyEvent &event) { monitors->injectLocal(event); }
  void injectGlobal(const KeyEvent &event) { monitors->injectGlobal(event); }

  // Every report queued so far has reached the application.
  void settle() {
    // The first drain runs queued reports so they are sent. The round trip's reply comes back
    // behind them on the channel. The final drain delivers anything still pending on the
    // application side.
    testing_support::drainEvents();
    roundTrip();
    testing_support::drainEvents();
  }

  // Declared first so it outlives the engine built from it.
  engine::ServiceRegistry services;
  std::shared_ptr<SimulatedKeyMonitorsPlatform> monitors =
      std::make_shared<SimulatedKeyMonitorsPlatform>();
  std::shared_ptr<platform::SimulatedAccessibilityPlatform> accessibility =
      std::make_shared<platform::SimulatedAccessibilityPlatform>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::EventChannel> events;
  std::unique_ptr<engine::MethodChannel> methods;
  // Owns every listen for the harness's lifetime, which keeps the references returned by listen()
  // valid.
  std::vector<std::unique_ptr<Listen>> listens;
};

// One injected event, and whether it goes to the local or the global stream.
struct Step {
  bool local;
  KeyEvent event;
};
Step local(KeyEvent event) {
  return {true, event};
}
Step global(KeyEvent event) {
  return {false, event};
}

struct ReportCase {
  // Also used as the instantiated test's name suffix.
  const char *name;
  std::vector<std::int64_t> keyCodes;
  std::vector<Step> steps;
  std::vector<Sent> expected;
};

class KeyboardListenerReports : public testing::TestWithParam<ReportCase> {};

// All steps are injected before a single settle. Expected reports follow injection order, with no
// duplicates and nothing for unlisted codes.
TEST_P(KeyboardListenerReports, SendsTheListedKeysPressesAndReleases) {
  KeyboardListenerHarness harness;
  Listen &listen = harness.listen(listenArguments(GetParam().keyCodes));
  ASSERT_FALSE(listen.error.has_value());
  for (const Step &step : GetParam().steps) {
    if (step.local) {
      harness.injectLocal(step.event);
    } else {
      harness.injectGlobal(step.event);
    }
  }
  harness.settle();
  EXPECT_EQ(listen.received, GetParam().expected);
}

// Each mask combines the general Command flag with a device-specific bit. A release is told apart
// from a press by that device bit, not by the general flag.
constexpr std::uint64_t kRightCommandHeld = flags::kCommand | device::kRightCommand;
constexpr std::uint64_t kLeftCommandHeld = flags::kCommand | device::kLeftCommand;

// Worked example for the left-held case: step three, flagsChanged(54, kLeftCommandHeld), keeps
// flags::kCommand set but lacks device::kRightCommand, so key 54 is reported "up". Elsewhere,
// auto-repeat downs collapse into one "down", codes 57 and 63 send nothing even when listed, and
// an empty list reports nothing.
INSTANTIATE_TEST_SUITE_P(
    KeySequences, KeyboardListenerReports,
    testing::Values(
        ReportCase{"letter_held_with_repeats",
                   {0},
                   {global(keyDown(0)), global(keyDown(0, true)), global(keyDown(0, true)),
                    global(keyUp(0))},
                   {{0, "down"}, {0, "up"}}},
        ReportCase{"local_keys_too",
                   {0, 1},
                   {local(keyDown(1)), local(keyDown(0)), local(keyUp(1)), local(keyUp(0))},
                   {{1, "down"}, {0, "down"}, {1, "up"}, {0, "up"}}},
        ReportCase{"keys_not_listed_send_nothing",
                   {0},
                   {global(keyDown(1)), local(keyUp(2)),
                    global(flagsChanged(56, flags::kShift | device::kLeftShift))},
                   {}},
        ReportCase{"right_command",
                   {54},
                   {global(flagsChanged(54, kRightCommandHeld)), global(flagsChanged(54, 0))},
                   {{54, "down"}, {54, "up"}}},
        // The Command flag stays set while the left key is held; the right key's release is
        // still an "up".
        ReportCase{"right_command_released_while_left_is_held",
                   {54},
                   {global(flagsChanged(55, kLeftCommandHeld)),
                    global(flagsChanged(54, kLeftCommandHeld | kRightCommandHeld)),
                    global(flagsChanged(54, kLeftCommandHeld)), global(flagsChanged(55, 0))},
                   {{54, "down"}, {54, "up"}}},
        ReportCase{"every_reported_modifier",
                   {55, 56, 58, 59, 60, 61, 62},
                   {local(flagsChanged(55, kLeftCommandHeld)), local(flagsChanged(55, 0)),
                    local(flagsChanged(56, flags::kShift | device::kLeftShift)),
                    local(flagsChanged(56, 0)),
                    global(flagsChanged(58, flags::kOption | device::kLeftOption)),
                    global(flagsChanged(58, 0)),
                    global(flagsChanged(59, flags::kControl | device::kLeftControl)),
                    global(flagsChanged(59, 0)),
                    local(flagsChanged(60, flags::kShift | device::kRightShift)),
                    local(flagsChanged(60, 0)),
                    global(flagsChanged(61, flags::kOption | device::kRightOption)),
                    global(flagsChanged(61, 0)),
                    global(flagsChanged(62, flags::kControl | device::kRightControl)),
                    global(flagsChanged(62, 0))},
                   {{55, "down"},
                    {55, "up"},
                    {56, "down"},
                    {56, "up"},
                    {58, "down"},
                    {58, "up"},
                    {59, "down"},
                    {59, "up"},
                    {60, "down"},
                    {60, "up"},
                    {61, "down"},
                    {61, "up"},
                    {62, "down"},
                    {62, "up"}}},
        ReportCase{"caps_lock_and_fn_send_nothing",
                   {57, 63},
                   {global(flagsChanged(57, flags::kCapsLock)), global(flagsChanged(57, 0)),
                    local(flagsChanged(63, flags::kFunction)), local(flagsChanged(63, 0))},
                   {}},
        ReportCase{"empty_list", {}, {global(keyDown(0)), global(keyUp(0))}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A malformed listen argument and the name used for its test.
struct BadArgumentsCase {
  const char *name;
  Value arguments;
};

class KeyboardListenerBadArguments : public testing::TestWithParam<BadArgumentsCase> {};

// Every malformed shape gets the same reply: code BAD_ARGS, message "Missing keyCodes", null
// details. No stream listener is left behind either.
TEST_P(KeyboardListenerBadArguments, RefusesTheListenAndListensToNoKeys) {
  KeyboardListenerHarness harness;
  Listen &listen = harness.listen(GetParam().arguments);
  ASSERT_TRUE(listen.error.has_value());
  EXPECT_EQ(listen.error->code, "BAD_ARGS");
  EXPECT_EQ(listen.error->message, std::optional<std::string>("Missing keyCodes"));
  EXPECT_TRUE(listen.error->details.isNull());
  EXPECT_EQ(keyListens(*harness.monitors), 0u);
}

// 70000 exceeds the uint16_t range of KeyEvent codes. The other cases cover null, negative, text,
// double, wrong key, a non-string map key and a bare list.
INSTANTIATE_TEST_SUITE_P(
    Arguments, KeyboardListenerBadArguments,
    testing::Values(BadArgumentsCase{"no_arguments", Value()},
                    BadArgumentsCase{"code_too_large", listenArguments({0, 70000})},
                    BadArgumentsCase{"negative_code", listenArguments({-1})},
                    BadArgumentsCase{"codes_as_text", Value(ValueMap{{"keyCodes", "0,1"}})},
                    BadArgumentsCase{"code_as_double",
                                     Value(ValueMap{{"keyCodes", ValueList{0.0}}})},
                    BadArgumentsCase{"no_key_codes", Value(ValueMap{{"codes", ValueList{0}}})},
                    BadArgumentsCase{"a_key_that_is_no_text",
                                     Value(ValueMap{{"keyCodes", ValueList{0}}, {1, 2}})},
                    BadArgumentsCase{"a_list", Value(ValueList{0, 1})}),
    [](const auto &info) { return std::string(info.param.name); });

// Two listens share one listener per stream; each stream is started reading only once. Cancelling
// the first keeps both listeners because key 1 is still wanted. Cancelling the last drops them to
// 0.
TEST(KeyboardListenerMonitors, ListensToBothStreamsOnceAndEndsWithTheLastKey) {
  KeyboardListenerHarness harness;
  Listen &first = harness.listen(listenArguments({0}));
  EXPECT_EQ(harness.monitors->listenerCount(Stream::Global), 1u);
  EXPECT_EQ(harness.monitors->listenerCount(Stream::Local), 1u);

  Listen &second = harness.listen(listenArguments({1}));
  EXPECT_EQ(keyListens(*harness.monitors), 2u);
  EXPECT_EQ(harness.monitors->readingStarts(Stream::Global), 1u);
  EXPECT_EQ(harness.monitors->readingStarts(Stream::Local), 1u);

  // The first listen ends: its key is no longer reported, the other still is.
  harness.cancel(first);
  // Still 2, because the second listen holds key 1.
  EXPECT_EQ(keyListens(*harness.monitors), 2u);
  harness.injectGlobal(keyDown(0));
  harness.injectGlobal(keyDown(1));
  harness.settle();
  EXPECT_EQ(second.received, (std::vector<Sent>{{1, "down"}}));
  // The cancelled listen's key 0 produces nothing at all, not even for the second listen.
  EXPECT_TRUE(first.received.empty());

  harness.cancel(second);
  EXPECT_EQ(keyListens(*harness.monitors), 0u);
}

// A rebuilt core listens anew before it drops its old subscription: the key goes to the new
// listen once, and the old listen's cancel leaves the new one running.
TEST(KeyboardListenerMonitors, ARelistenNeitherDoublesKeysNorEndsTheNewListen) {
  // Both listens name the same keys. The key 0 down is delivered only to the newer listen, so
  // old.received stays empty even before old is cancelled.
  KeyboardListenerHarness harness;
  Listen &old = harness.listen(listenArguments({0, 54}));
  Listen &renewed = harness.listen(listenArguments({0, 54}));
  harness.injectGlobal(keyDown(0));
  harness.settle();
  harness.cancel(old);
  // Cancelling the old listen leaves the shared listeners running for the renewed one.
  EXPECT_EQ(keyListens(*harness.monitors), 2u);
  harness.injectGlobal(keyUp(0));
  harness.injectLocal(flagsChanged(54, kRightCommandHeld));
  harness.settle();

  EXPECT_TRUE(old.received.empty());
  EXPECT_EQ(renewed.received, (std::vector<Sent>{{0, "down"}, {0, "up"}, {54, "down"}}));
  // The old listen's cancel does not send onDone to the renewed listen.
  EXPECT_FALSE(renewed.ended);
}

// clearHotkeyListeners replies Success with a null value and removes both stream listeners. The
// still-open listen then receives nothing.
TEST(KeyboardListenerMethods, ClearForgetsEveryKeyAndOtherMethodsAreNotImplemented) {
  KeyboardListenerHarness harness;
  Listen &listen = harness.listen(listenArguments({0, 1}));
  ASSERT_EQ(keyListens(*harness.monitors), 2u);

  const engine::MethodReply cleared = harness.call("clearHotkeyListeners");
  EXPECT_EQ(cleared.kind, engine::MethodReply::Kind::Success);
  EXPECT_TRUE(cleared.value.isNull());
  EXPECT_EQ(keyListens(*harness.monitors), 0u);
  harness.injectGlobal(keyDown(0));
  harness.injectLocal(keyDown(1));
  harness.settle();
  EXPECT_TRUE(listen.received.empty());

  // The other names, including the empty string, all reply NotImplemented.
  for (const char *method : {"clearHotkeyListener", "addHotkeyListener", ""}) {
    EXPECT_EQ(harness.call(method).kind, engine::MethodReply::Kind::NotImplemented) << method;
  }
}

// Without trust, the listen is accepted with no error but starts no stream listener. Granting
// trust alone starts nothing. The next listen starts the listeners, and it also reports the key
// registered before the grant.
TEST(KeyboardListenerTrust, WithoutTrustNothingIsReportedUntilAListenAfterTheGrant) {
  KeyboardListenerHarness harness;
  harness.accessibility->setTrusted(false);
  Listen &untrusted = harness.listen(listenArguments({0}));
  EXPECT_FALSE(untrusted.error.has_value());
  EXPECT_EQ(keyListens(*harness.monitors), 0u);

  harness.accessibility->setTrusted(true);
  harness.injectGlobal(keyDown(0));
  harness.settle();
  EXPECT_TRUE(untrusted.received.empty());

  Listen &trusted = harness.listen(listenArguments({1}));
  EXPECT_EQ(keyListens(*harness.monitors), 2u);
  harness.injectGlobal(keyDown(0));
  harness.injectGlobal(keyDown(1));
  harness.settle();
  // The key listened for before the grant is still monitored and now reported too.
  EXPECT_EQ(untrusted.received, (std::vector<Sent>{{0, "down"}}));
  EXPECT_EQ(trusted.received, (std::vector<Sent>{{1, "down"}}));
}

// A sink that records what the plug-in sends, for calls made on the plug-in directly.
class RecordingSink : public engine::EventSink {
public:
  // Parses events the same way the harness's onEvent does.
  void success(const Value &event) override {
    const ValueMap &map = event.asMap();
    sent.emplace_back(map.find(std::string("keyCode"))->asInt(),
                      map.find(std::string("status"))->asString());
  }
  void error(const std::string &, const std::string &, const Value &) override {}
  void endOfStream() override {}
  // Always reports active, so the plug-in never treats this sink as gone.
  bool active() const override { return true; }
  std::vector<Sent> sent;
};

// A cancel names the keys it ends; the others of the same listen stay.
TEST(KeyboardListenerCancel, EndsOnlyTheNamedKeysAndIgnoresInvalidArguments) {
  // Drives the plug-in directly through its service, without an engine. onListen and onCancel
  // return an optional error; an empty optional means success.
  auto monitors = std::make_shared<SimulatedKeyMonitorsPlatform>();
  auto plugin = std::make_shared<HotkeyListenerPlugin>(std::make_shared<HotkeyListenerService>(
      monitors, std::make_shared<platform::SimulatedAccessibilityPlatform>()));
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_FALSE(plugin->onListen(listenArguments({0, 1}), sink).has_value());

  // A bare string and an out-of-range code are ignored without an error reply, and both keys stay
  // listened to.
  EXPECT_FALSE(plugin->onCancel(Value("keyCodes"), sink).has_value());
  EXPECT_FALSE(plugin->onCancel(listenArguments({70000}), sink).has_value());
  // Ends only key 0. Key 1 of the same listen keeps both stream listeners alive.
  EXPECT_FALSE(plugin->onCancel(listenArguments({0}), sink).has_value());
  EXPECT_EQ(keyListens(*monitors), 2u);
  monitors->injectGlobal(keyDown(0));
  monitors->injectGlobal(keyDown(1));
  // Draining alone is enough here, since the sink is called directly with no channel in between.
  testing_support::drainEvents();
  EXPECT_EQ(sink->sent, (std::vector<Sent>{{1, "down"}}));

  // A sink that no longer holds the key cannot end it.
  EXPECT_FALSE(plugin->onCancel(listenArguments({1}), std::make_shared<RecordingSink>()));
  EXPECT_EQ(keyListens(*monitors), 2u);
  // The sink that holds key 1 ends it. No key is left, so both listeners go.
  EXPECT_FALSE(plugin->onCancel(listenArguments({1}), sink));
  EXPECT_EQ(keyListens(*monitors), 0u);
}

// Tears down while a report for key 0 is still queued. The stream listeners must be gone once the
// engine is destroyed, and draining afterwards must not deliver the stale report.
TEST(KeyboardListenerLifetime, DestroyingTheEngineEndsTheStreamListensAndDropsQueuedReports) {
  KeyboardListenerHarness harness;
  harness.listen(listenArguments({0}));
  harness.injectGlobal(keyDown(0));
  harness.listens.clear();
  harness.events.reset();
  harness.methods.reset();
  harness.engine.reset();
  EXPECT_EQ(keyListens(*harness.monitors), 0u);
  // The report queued before is dropped without touching what is gone.
  testing_support::drainEvents();
}

} // namespace
} // namespace lorvo_native_tools
