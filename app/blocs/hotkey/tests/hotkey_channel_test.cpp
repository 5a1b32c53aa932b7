// The hotkey component over the real channel and plug-in, on simulated key monitors.
#include "blocs/hotkey/hotkey_bloc.h"
#include "hotkey_test_support.h"

#include "chordwatch/api/method_channel_chordwatch.h"
#include "chordwatch_plugin.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/service_registry.h"
#include "lorvo_db/app_settings_bloc.h"
#include "platform/key_monitors/simulated_key_monitors_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using Calls = std::vector<std::string>;
using platform::KeyEvent;
using platform::KeyEventType;
namespace flags = platform::modifier_flags;
namespace device = platform::device_modifier_flags;

KeyEvent flagsChanged(std::uint16_t code, std::uint64_t modifierFlags) {
  return {KeyEventType::FlagsChanged, code, false, modifierFlags};
}

class HotkeyChannelTest : public ::testing::Test {
protected:
  HotkeyChannelTest() {
    services.install<platform::KeyMonitorsPlatform>(monitors);
    engine = std::make_unique<engine::Engine>(services);
    chordwatch::ChordwatchPlugin::registerWith(engine->registrarForPlugin("ChordwatchPlugin"));
    engine::ServiceRegistry::global().install<chordwatch::ChordwatchPlatform>(
        std::make_shared<chordwatch::MethodChannelChordwatch>(engine->appMessenger()));
    settings = std::make_shared<lorvo_db::AppSettingsBloc>(
        std::make_shared<hotkey_testing::MemoryStore>());
    testing_support::drainEvents();
  }
  ~HotkeyChannelTest() override {
    blocs.clear();
    engine::ServiceRegistry::global().remove<chordwatch::ChordwatchPlatform>();
    engine.reset();
  }

  // A component of a new core, with its own dictation; returns once its listen is served.
  std::shared_ptr<hotkey_testing::RecordingDictation> addBloc() {
    auto dictation = std::make_shared<hotkey_testing::RecordingDictation>();
    blocs.push_back(std::make_unique<HotkeyBloc>(settings, dictation));
    settle();
    dictation->calls.clear();
    return dictation;
  }

  // Every message sent so far has been served, and what it caused delivered.
  void settle() {
    engine::MethodChannel methods("chordwatch/methods", engine->appMessenger());
    bool answered = false;
    methods.invokeMethod("ping", engine::Value(),
                         [&](const engine::MethodReply &) { answered = true; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return answered; }));
    testing_support::drainEvents();
  }

  engine::ServiceRegistry services;
  std::shared_ptr<platform::SimulatedKeyMonitorsPlatform> monitors =
      std::make_shared<platform::SimulatedKeyMonitorsPlatform>();
  std::unique_ptr<engine::Engine> engine;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  std::vector<std::unique_ptr<HotkeyBloc>> blocs;
};

constexpr std::uint64_t kRightCommandHeld = flags::kCommand | device::kRightCommand;
constexpr std::uint64_t kLeftCommandHeld = flags::kCommand | device::kLeftCommand;

TEST_F(HotkeyChannelTest, TheRightCommandKeyOfAnyWindowStartsAndStops) {
  auto dictation = addBloc();
  monitors->injectGlobal(flagsChanged(55, kLeftCommandHeld));
  monitors->injectGlobal(flagsChanged(54, kLeftCommandHeld | kRightCommandHeld));
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 1; }));
  // Released while the left key is still held: a release all the same.
  monitors->injectGlobal(flagsChanged(54, kLeftCommandHeld));
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 2; }));
  // The application's own window reports through the same channel.
  monitors->injectLocal(flagsChanged(54, kLeftCommandHeld | kRightCommandHeld));
  monitors->injectLocal(flagsChanged(54, kLeftCommandHeld));
  monitors->injectLocal(flagsChanged(55, 0));
  ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 4; }));
  settle();
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up", "start", "stop key-up"}));
}

// Each new core listens before the old one is dropped: the key reaches the new component
// once, and the old component's cancel does not end the new listen.
TEST_F(HotkeyChannelTest, ARebuiltCoreGetsEachKeyOnce) {
  auto old = addBloc();
  auto renewed = addBloc();
  blocs.erase(blocs.begin());
  settle();
  renewed->calls.clear();

  monitors->injectGlobal(flagsChanged(54, kRightCommandHeld));
  monitors->injectGlobal(flagsChanged(54, 0));
  ASSERT_TRUE(testing_support::waitUntil([&] { return renewed->calls.size() == 2; }));
  settle();
  EXPECT_EQ(renewed->calls, (Calls{"start", "stop key-up"}));
  EXPECT_TRUE(old->calls.empty());
  using Stream = platform::SimulatedKeyMonitorsPlatform::Stream;
  EXPECT_EQ(monitors->listenerCount(Stream::Local), 1u);
  EXPECT_EQ(monitors->listenerCount(Stream::Global), 1u);
}

} // namespace
} // namespace lorvo_app
