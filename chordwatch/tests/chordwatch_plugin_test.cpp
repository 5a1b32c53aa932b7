/*
 * Runs the chordwatch plug-in inside a real engine whose key monitors are simulated, and checks
 * what reaches the application's end of "chordwatch/events". ChordwatchHarness installs the
 * simulated monitors, builds the engine, registers the plug-in and opens listens through an
 * EventChannel. Each listen collects the {"key", "type"} maps it receives into a vector of its
 * own. The parameterized scenarios inject key events into the local or global stream, and may
 * cancel and listen again. Their deliveries, joined in order, must equal the expected pairs, which
 * shows how flags-changed events turn into downs and ups. Further tests cover the method channel,
 * cancelling and replacing listens, engine teardown, and registration without key monitors.
 */
#include "chordwatch_plugin.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/service_registry.h"
#include "platform/key_monitors/simulated_key_monitors_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace chordwatch {
namespace {

using platform::KeyEvent;
using platform::KeyEventType;
using platform::SimulatedKeyMonitorsPlatform;
using Stream = SimulatedKeyMonitorsPlatform::Stream;
namespace flags = platform::modifier_flags;
namespace device = platform::device_modifier_flags;

// The modifier flags while one key of a pair is held, as the monitors report them.
constexpr std::uint64_t kRightCommandHeld = flags::kCommand | device::kRightCommand;
// Each constant pairs the generic modifier bit with the device bit of one side. Scenarios OR two
// of them when both sides are held, so the generic bit stays set while one side's device bit comes
// and goes.
constexpr std::uint64_t kLeftCommandHeld = flags::kCommand | device::kLeftCommand;
constexpr std::uint64_t kLeftShiftHeld = flags::kShift | device::kLeftShift;
constexpr std::uint64_t kRightShiftHeld = flags::kShift | device::kRightShift;
constexpr std::uint64_t kLeftOptionHeld = flags::kOption | device::kLeftOption;
constexpr std::uint64_t kLeftControlHeld = flags::kControl | device::kLeftControl;

// What the application receives: {"key", "type"} as a pair.
using Sent = std::pair<std::int64_t, std::string>;

// With repeat set, the event is an auto-repeat, and the scenarios expect it as "repeat" instead of
// "down". Modifier flags stay zero because only flags-changed events carry them here.
KeyEvent keyDown(std::uint16_t code, bool repeat = false) {
  return {KeyEventType::KeyDown, code, repeat, 0};
}
KeyEvent keyUp(std::uint16_t code) {
  return {KeyEventType::KeyUp, code, false, 0};
}
// The code names the modifier key that changed, and modifierFlags is the whole set held after the
// change. The plug-in must work out from these flags whether that key went down or up.
KeyEvent flagsChanged(std::uint16_t code, std::uint64_t modifierFlags) {
  return {KeyEventType::FlagsChanged, code, false, modifierFlags};
}

// Records what the application receives on one listen.
engine::EventCallbacks collectInto(std::vector<Sent> *received) {
  // The lambda holds only the pointer, so the vector must outlive the subscription. The harness
  // keeps every vector in receivedPerListen for exactly that reason.
  engine::EventCallbacks callbacks;
  callbacks.onEvent = [received](const engine::Value &event) {
    const engine::ValueMap &map = event.asMap();
    // The key arrives as an integer and the type as text, so both are read into a Sent pair.
    received->emplace_back(map.find(std::string("key"))->asInt(),
                           map.find(std::string("type"))->asString());
  };
  return callbacks;
}

// Test harness: a real engine with the plug-in registered on simulated key monitors, and the
// application's end of "chordwatch/events".
class ChordwatchHarness {
public:
  // The order is required. The monitors must be in the registry before the engine is built and the
  // plug-in registers, because registration fails without them (see the registration test). The
  // application's channel is opened last, on the finished engine.
  ChordwatchHarness() {
    services.install<platform::KeyMonitorsPlatform>(monitors);
    engine = std::make_unique<engine::Engine>(services);
    ChordwatchPlugin::registerWith(engine->registrarForPlugin("ChordwatchPlugin"));
    events = std::make_unique<engine::EventChannel>("chordwatch/events", engine->appMessenger());
  }
  // Teardown runs in reverse. Subscriptions are dropped first, so their cancels still pass through
  // a live channel and engine.
  ~ChordwatchHarness() {
    subscriptions.clear();
    events.reset();
    engine.reset();
  }

  // Starts one more listen and waits until the plug-in listens to both key streams anew.
  std::vector<Sent> *listen() {
    // The count of local reading starts is taken before the listen. The wait can then tell a fresh
    // start from the earlier one, because the listener counts stay at 1 when a new listen replaces
    // an old one.
    const std::size_t before = monitors->readingStarts(Stream::Local);
    // The vector lives on the heap, so its address stays fixed when receivedPerListen grows, and
    // the callback's pointer stays valid.
    auto received = std::make_unique<std::vector<Sent>>();
    std::vector<Sent> *target = received.get();
    subscriptions.push_back(events->listen(engine::Value(), collectInto(target)));
    receivedPerListen.push_back(std::move(received));
    // Waits for a new start and for exactly one listener on each stream. After this, injected
    // events reach the new listen.
    EXPECT_TRUE(testing_support::waitUntil([&] {
      return monitors->readingStarts(Stream::Local) > before &&
             monitors->listenerCount(Stream::Local) == 1 &&
             monitors->listenerCount(Stream::Global) == 1;
    }));
    return target;
  }

  // The plug-in's listens to the key streams, both together.
  std::size_t keyListens() const {
    // Gives 2 while one listen is served (one listener per stream) and 0 once the plug-in has let
    // both go.
    return monitors->listenerCount(Stream::Local) + monitors->listenerCount(Stream::Global);
  }

  // Dropping the subscriptions cancels every listen on the channel. The plug-in lets go of the
  // streams only later, so the call waits for both counts to reach zero.
  void cancelAll() {
    subscriptions.clear();
    EXPECT_TRUE(testing_support::waitUntil([&] { return keyListens() == 0; }));
  }

  // Only local injection has a shortcut; tests reach the global stream through monitors directly.
  void injectLocal(const KeyEvent &event) { monitors->injectLocal(event); }

  engine::ServiceRegistry services;
  std::shared_ptr<SimulatedKeyMonitorsPlatform> monitors =
      std::make_shared<SimulatedKeyMonitorsPlatform>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::EventChannel> events;
  std::vector<std::unique_ptr<engine::EventSubscription>> subscriptions;
  // Owns every listen's vector, including cancelled ones, so the pointers handed out by listen
  // stay valid until the harness is destroyed.
  std::vector<std::unique_ptr<std::vector<Sent>>> receivedPerListen;
};

// One step of a scenario: a key event in one of the two streams, or a cancel and a new listen.
struct Step {
  // For Relisten, the event member is unused and stays value-initialized.
  enum class Kind { Local, Global, Relisten } kind;
  KeyEvent event{};
};
Step local(KeyEvent event) {
  return {Step::Kind::Local, event};
}
Step global(KeyEvent event) {
  return {Step::Kind::Global, event};
}
Step relisten() {
  return {Step::Kind::Relisten};
}

// The generator lambda turns name into the test's suffix, so each name must be a unique, valid
// test name.
struct Scenario {
  const char *name;
  std::vector<Step> steps;
  std::vector<Sent> expected;
};

class ChordwatchEvents : public testing::TestWithParam<Scenario> {};

// Events are injected in step order. Each listen's deliveries are moved into received, so the
// comparison sees one ordered list across relistens.
TEST_P(ChordwatchEvents, SendsWhatTheMonitorsSee) {
  ChordwatchHarness harness;
  std::vector<Sent> received;
  std::vector<Sent> *current = harness.listen();
  // Drains the event loop before copying, so events still queued for the current listen are
  // counted. It then clears the vector, so no event is copied twice.
  auto collect = [&] {
    testing_support::drainEvents();
    received.insert(received.end(), current->begin(), current->end());
    current->clear();
  };
  for (const Step &step : GetParam().steps) {
    switch (step.kind) {
    case Step::Kind::Local:
      harness.injectLocal(step.event);
      break;
    case Step::Kind::Global:
      harness.monitors->injectGlobal(step.event);
      break;
    // Collecting before the cancel keeps what the old listen already received. cancelAll and
    // listen then wait until the plug-in has stopped and restarted its stream listens.
    case Step::Kind::Relisten:
      collect();
      harness.cancelAll();
      current = harness.listen();
      break;
    }
  }
  // Waits until at least as many pairs as expected have arrived across both vectors, then drains
  // once more. Any extra pair that arrived by then makes the equality fail.
  testing_support::waitUntil(
      [&] { return received.size() + current->size() >= GetParam().expected.size(); });
  collect();
  EXPECT_EQ(received, GetParam().expected);
}

// Several scenarios check edge cases. In modifier_held_at_listen, a first flagsChanged(58, 0) with
// no down seen before still gives {58, "up"}. In flags_changed_outside_the_modifier_map,
// flags-changed events for codes 100 and 36 send nothing, even with a flag set. Key downs and ups
// pass through for any code, up to 65535.
INSTANTIATE_TEST_SUITE_P(
    KeySequences, ChordwatchEvents,
    testing::Values(
        Scenario{"letter_held_with_repeats",
                 {global(keyDown(0)), global(keyDown(0, true)), global(keyDown(0, true)),
                  global(keyUp(0))},
                 {{0, "down"}, {0, "repeat"}, {0, "repeat"}, {0, "up"}}},
        Scenario{"right_and_left_command",
                 {global(flagsChanged(54, kRightCommandHeld)), global(flagsChanged(54, 0)),
                  local(flagsChanged(55, kLeftCommandHeld)), local(flagsChanged(55, 0))},
                 {{54, "down"}, {54, "up"}, {55, "down"}, {55, "up"}}},
        // While the right Shift is held the Shift flag stays set, yet the left one is "up".
        Scenario{"both_shift_keys_overlapping",
                 {local(flagsChanged(56, kLeftShiftHeld)),
                  local(flagsChanged(60, kLeftShiftHeld | kRightShiftHeld)),
                  local(flagsChanged(56, kRightShiftHeld)), local(flagsChanged(60, 0))},
                 {{56, "down"}, {60, "down"}, {56, "up"}, {60, "up"}}},
        // The same with Command: the right key's release is an "up" while the left is held.
        Scenario{"right_command_released_while_left_is_held",
                 {global(flagsChanged(54, kRightCommandHeld)),
                  global(flagsChanged(55, kRightCommandHeld | kLeftCommandHeld)),
                  global(flagsChanged(54, kLeftCommandHeld)), global(flagsChanged(55, 0))},
                 {{54, "down"}, {55, "down"}, {54, "up"}, {55, "up"}}},
        Scenario{"caps_lock_on_then_off",
                 {global(flagsChanged(57, flags::kCapsLock)), global(flagsChanged(57, 0))},
                 {{57, "down"}, {57, "up"}}},
        // Caps Lock follows its flag and leaves the other keys alone.
        Scenario{"caps_lock_between_a_held_control",
                 {global(flagsChanged(59, kLeftControlHeld)),
                  global(flagsChanged(57, kLeftControlHeld | flags::kCapsLock)),
                  global(flagsChanged(57, kLeftControlHeld)), global(flagsChanged(59, 0))},
                 {{59, "down"}, {57, "down"}, {57, "up"}, {59, "up"}}},
        Scenario{"fn_follows_its_flag",
                 {local(flagsChanged(63, flags::kFunction)), local(flagsChanged(63, 0))},
                 {{63, "down"}, {63, "up"}}},
        // Option was held before the listen: its release is an "up" at once, and a listen
        // after a cancel reads the next press and release as they are.
        Scenario{"modifier_held_at_listen_reports_its_release",
                 {global(flagsChanged(58, 0)), global(flagsChanged(58, kLeftOptionHeld)),
                  global(flagsChanged(58, 0)), relisten(),
                  global(flagsChanged(58, kLeftOptionHeld)), global(flagsChanged(58, 0))},
                 {{58, "up"}, {58, "down"}, {58, "up"}, {58, "down"}, {58, "up"}}},
        // Each modifier key, pressed and released on its own.
        Scenario{"every_modifier_key",
                 {local(flagsChanged(54, kRightCommandHeld)), local(flagsChanged(54, 0)),
                  local(flagsChanged(55, kLeftCommandHeld)), local(flagsChanged(55, 0)),
                  local(flagsChanged(56, kLeftShiftHeld)), local(flagsChanged(56, 0)),
                  local(flagsChanged(58, kLeftOptionHeld)), local(flagsChanged(58, 0)),
                  local(flagsChanged(59, kLeftControlHeld)), local(flagsChanged(59, 0)),
                  local(flagsChanged(60, kRightShiftHeld)), local(flagsChanged(60, 0)),
                  global(flagsChanged(61, flags::kOption | device::kRightOption)),
                  global(flagsChanged(61, 0)),
                  global(flagsChanged(62, flags::kControl | device::kRightControl)),
                  global(flagsChanged(62, 0))},
                 {{54, "down"},
                  {54, "up"},
                  {55, "down"},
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
        Scenario{"flags_changed_outside_the_modifier_map",
                 {local(flagsChanged(100, 0)), global(flagsChanged(36, flags::kShift)),
                  global(keyDown(65535)), local(keyUp(65535))},
                 {{65535, "down"}, {65535, "up"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Every call gets NotImplemented, whatever the method name (even "") and whatever the arguments:
// none, a map or a list.
TEST(ChordwatchMethods, AnswersEveryCallNotImplemented) {
  ChordwatchHarness harness;
  engine::MethodChannel methods("chordwatch/methods", harness.engine->appMessenger());
  const std::vector<std::pair<std::string, engine::Value>> calls = {
      {"listen", engine::Value()},
      {"getPlatformVersion", engine::Value(engine::ValueMap{{"key", 54}})},
      {"", engine::Value(engine::ValueList{1, "two"})}};
  // Each call waits for its own reply before the next one. The method name is streamed into the
  // failure message, so a failure shows which call it came from.
  for (const auto &[method, arguments] : calls) {
    std::optional<engine::MethodReply> reply;
    methods.invokeMethod(method, arguments, [&](const engine::MethodReply &r) { reply = r; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply.has_value(); })) << method;
    EXPECT_EQ(reply->kind, engine::MethodReply::Kind::NotImplemented) << method;
  }
}

// Events injected between the cancel and the next listen must be lost, not held back for the next
// listener.
TEST(ChordwatchListen, CancelEndsBothStreamListensAndStopsSending) {
  ChordwatchHarness harness;
  std::vector<Sent> *first = harness.listen();
  // One listener on the local stream plus one on the global stream.
  ASSERT_EQ(harness.keyListens(), 2u);

  harness.cancelAll();
  // cancelAll has already waited for zero stream listeners, so these two events find nobody to
  // receive them.
  harness.injectLocal(keyDown(1));
  harness.monitors->injectGlobal(keyDown(2));
  // A new listen proves the channel still works; nothing from before it arrives.
  std::vector<Sent> *second = harness.listen();
  harness.monitors->injectGlobal(keyDown(3));
  // Once key 3 has arrived, the drain flushes anything else queued. Keys 1 and 2 must be absent
  // from both vectors.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !second->empty(); }));
  testing_support::drainEvents();
  EXPECT_TRUE(first->empty());
  EXPECT_EQ(*second, (std::vector<Sent>{{3, "down"}}));
}

// A second listen while the first is open must leave one listener per stream, not two. Only the
// newest listen receives events.
TEST(ChordwatchListen, SecondListenWithoutCancelReplacesTheStreamListens) {
  ChordwatchHarness harness;
  std::vector<Sent> *first = harness.listen();
  std::vector<Sent> *second = harness.listen();
  // listen itself waited for exactly one listener each, and these checks state that outcome for
  // this test.
  EXPECT_EQ(harness.monitors->listenerCount(Stream::Local), 1u);
  EXPECT_EQ(harness.monitors->listenerCount(Stream::Global), 1u);

  harness.injectLocal(keyDown(12));
  harness.monitors->injectGlobal(keyUp(12));
  ASSERT_TRUE(testing_support::waitUntil([&] { return second->size() >= 2; }));
  testing_support::drainEvents();
  EXPECT_EQ(*second, (std::vector<Sent>{{12, "down"}, {12, "up"}}));
  // The first listen gets nothing, although its subscription was never cancelled.
  EXPECT_TRUE(first->empty());

  harness.cancelAll();
  EXPECT_EQ(harness.keyListens(), 0u);
}

// A rebuilt application core listens anew first and drops its old subscription after: the old
// listen's cancel must leave the new one served.
TEST(ChordwatchListen, CancelOfTheReplacedListenKeepsTheNewOneRunning) {
  ChordwatchHarness harness;
  std::vector<Sent> *first = harness.listen();
  std::vector<Sent> *second = harness.listen();
  // Cancels only the older subscription, after the newer listen is already served.
  harness.subscriptions.front().reset();
  // Lets the cancel reach the plug-in before the counts are checked. The counts must still show
  // the newer listen's listeners.
  testing_support::drainEvents();
  EXPECT_EQ(harness.monitors->listenerCount(Stream::Local), 1u);
  EXPECT_EQ(harness.monitors->listenerCount(Stream::Global), 1u);

  harness.monitors->injectGlobal(keyDown(54));
  harness.injectLocal(keyUp(54));
  ASSERT_TRUE(testing_support::waitUntil([&] { return second->size() >= 2; }));
  testing_support::drainEvents();
  EXPECT_EQ(*second, (std::vector<Sent>{{54, "down"}, {54, "up"}}));
  EXPECT_TRUE(first->empty());
}

// Dropping the engine must release the plug-in's stream listeners at once.
TEST(ChordwatchLifetime, DestroyingTheEngineEndsTheStreamListens) {
  ChordwatchHarness harness;
  harness.listen();
  ASSERT_EQ(harness.keyListens(), 2u);
  harness.monitors->injectLocal(keyDown(3)); // in flight while the plug-in goes
  // The same order as the harness destructor, done here so the counts can be checked right after.
  harness.subscriptions.clear();
  harness.events.reset();
  harness.engine.reset();
  // Checked without waiting: the listeners must be gone by the time engine.reset() returns.
  EXPECT_EQ(harness.keyListens(), 0u);
  // The engine is gone, and draining delivers this event and the earlier one without touching the
  // plug-in.
  harness.monitors->injectLocal(keyDown(4));
  testing_support::drainEvents(); // reaches no plug-in that is gone
}

// Only the host's backend table chooses a backend: without installed key monitors the
// registration fails and says why, and chooses none itself.
TEST(ChordwatchRegistration, FailsWithoutKeyMonitorsAndChoosesNoBackend) {
  // This registry has no KeyMonitorsPlatform installed.
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  // Registration must throw a std::logic_error whose message contains the reason. If it returns
  // instead, the test records a failure.
  try {
    ChordwatchPlugin::registerWith(engine.registrarForPlugin("ChordwatchPlugin"));
    ADD_FAILURE() << "the registration went on without key monitors";
  } catch (const std::logic_error &error) {
    EXPECT_NE(std::string(error.what()).find("no key monitor service is installed"),
              std::string::npos)
        << error.what();
  }
  // The registry still has no key monitors afterwards, so the failed registration installed no
  // backend of its own.
  EXPECT_EQ(services.find<platform::KeyMonitorsPlatform>(), nullptr);
}

} // namespace
} // namespace chordwatch
