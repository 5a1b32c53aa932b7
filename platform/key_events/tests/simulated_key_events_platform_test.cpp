#include "platform/key_events/simulated_key_events_platform.h"
#include "platform/run_loop/simulated_time.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::KeyboardEvent;
using platform::SimulatedKeyEventsPlatform;

TEST(SimulatedKeyEventsPlatform, RecordsPostsWithTheirTimeAndSourceFlags) {
  auto time = std::make_shared<platform::SimulatedTime>();
  SimulatedKeyEventsPlatform keys(time);
  keys.setSourceFlags(0x100);
  auto source = keys.createSource();
  ASSERT_NE(source, nullptr);
  auto down = source->createKeyboardEvent(platform::keycode::kTab, true);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->flags, 0x100u);
  std::vector<std::uint16_t> seen;
  keys.onPosted([&](const KeyboardEvent &e) { seen.push_back(e.keyCode); });
  keys.post(*down);
  time->sleepFor(5000us);
  keys.post(KeyboardEvent{platform::keycode::kTab, false, 0x100, {}});
  ASSERT_EQ(keys.posted().size(), 2u);
  EXPECT_EQ(keys.posted()[0].at, 0ns);
  EXPECT_EQ(keys.posted()[1].at, 5ms);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{48, 48}));
}

TEST(SimulatedKeyEventsPlatform, ScriptedFailures) {
  auto time = std::make_shared<platform::SimulatedTime>();
  SimulatedKeyEventsPlatform keys(time);
  keys.failEventsFor(platform::keycode::kReturn);
  auto source = keys.createSource();
  EXPECT_FALSE(source->createKeyboardEvent(platform::keycode::kReturn, true));
  EXPECT_TRUE(source->createKeyboardEvent(platform::keycode::kA, true));
  keys.setSourcesAvailable(false);
  EXPECT_EQ(keys.createSource(), nullptr);
  EXPECT_EQ(keys.sourcesCreated(), 1);
  keys.setPointerLocation(std::nullopt);
  EXPECT_EQ(keys.pointerLocation(), std::nullopt);
}

} // namespace
