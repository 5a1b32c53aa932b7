/*
 * Tests HotkeyStatusController against FakeChordwatchPlatform, installed as the ChordwatchPlatform
 * service for each test's lifetime. The controller opens a single listen when it is constructed.
 * Tests then send channel events through the fake, using macOS key codes that
 * PhysicalKeyboardHelper turns into physical keys. They also feed window key events through
 * handleUiKeyEvent and change the combination with setHotkey, draining the event loop after each
 * step. They check the statuses a watcher receives, the final pressedKeys set, the order in which
 * setHotkey publishes its holders, and that dropping the controller closes its listen.
 */
#include "chordwatch/utils/hotkey_status_controller.h"
#include "chordwatch/utils/physical_keyboard_helper.h"
#include "fake_chordwatch_platform.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace chordwatch {

// Readable statuses in test failures.
void PrintTo(HotkeyStatusType status, std::ostream *out) {
  *out << (status == HotkeyStatusType::pressed ? "pressed" : "released");
}

namespace {

using namespace physical_keys;
using Status = HotkeyStatusType;
using UiType = UiKeyEvent::Type;

// One step of a scenario: a key event of the channel (a macOS key code), a key event of the
// window, or a new combination.
struct Channel {
  // A signed 64-bit code, so that codes with no key (52, 127, -5) can be sent as they stand.
  // fromPlatformKeyCode then gives no key.
  std::int64_t macKeyCode;
  HotkeyEventType type;
};
struct Window {
  PhysicalKey key;
  UiType type;
  // The value handleUiKeyEvent must return for this window event.
  KeyEventResult expected;
};
struct SetHotkey {
  PhysicalKeySet keys;
};
using Step = std::variant<Channel, Window, SetHotkey>;

constexpr auto kDown = HotkeyEventType::down;
constexpr auto kUp = HotkeyEventType::up;
constexpr auto kRepeat = HotkeyEventType::repeat;
constexpr auto kHandled = KeyEventResult::handled;
constexpr auto kIgnored = KeyEventResult::ignored;

struct StatusCase {
  const char *name;
  // The combination set before the status is watched; none: no combination.
  std::optional<PhysicalKeySet> hotkey;
  std::vector<Step> steps;
  // Every status the watcher receives, the current one first.
  std::vector<Status> statuses;
  // The pressedKeys value after the last step, compared as a set.
  PhysicalKeySet pressedAtEnd;
};

class HotkeyStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(HotkeyStatus, FollowsTheKeysOfTheCombination) {
  auto platform = std::make_shared<FakeChordwatchPlatform>();
  engine::ScopedService<ChordwatchPlatform> scoped(platform);
  HotkeyStatusController controller;
  // The controller opened its listen in its constructor, before any combination was set.
  ASSERT_EQ(platform->openListens(), 1u);
  if (GetParam().hotkey) {
    controller.setHotkey(Hotkey{*GetParam().hotkey});
  }
  // Drains before watching, so the first status the watcher gets is the current one, not a step of
  // the setup.
  testing_support::drainEvents();

  runtime::Lifetime watcher;
  std::vector<Status> statuses;
  controller.streamHotkeyStatusType(watcher, [&](Status status) { statuses.push_back(status); });
  testing_support::drainEvents();
  for (const Step &step : GetParam().steps) {
    if (const auto *channel = std::get_if<Channel>(&step)) {
      platform->send(
          {PhysicalKeyboardHelper::fromPlatformKeyCode(channel->macKeyCode), channel->type});
    } else if (const auto *window = std::get_if<Window>(&step)) {
      // Window events go straight into the controller and are answered at once. Only channel
      // events travel through the fake and the event loop.
      EXPECT_EQ(controller.handleUiKeyEvent({window->type, window->key}), window->expected);
    } else {
      controller.setHotkey(Hotkey{std::get<SetHotkey>(step).keys});
    }
    // Draining after every step keeps the watcher's statuses in step order.
    testing_support::drainEvents();
  }
  EXPECT_EQ(statuses, GetParam().statuses);
  EXPECT_EQ(controller.pressedKeys.value(), GetParam().pressedAtEnd);
}

// Key events publish a status only when it changes. In right_command, two downs of 54 give one
// pressed. setHotkey publishes released even when the status is already released, as in
// set_hotkey_while_released: released, released, then pressed. In set_hotkey_while_pressed, it is
// setHotkey that gives the last released, and clears pressedKeys; the later up of 54 changes
// nothing. In a_before_control, A is never released, so it stays in pressedAtEnd.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, HotkeyStatus,
    testing::Values(
        StatusCase{"right_command",
                   PhysicalKeySet{kMetaRight},
                   {Channel{54, kDown}, Channel{54, kDown}, Channel{54, kUp}},
                   {Status::released, Status::pressed, Status::released},
                   {}},
        StatusCase{"control_and_a",
                   PhysicalKeySet{kControlLeft, kKeyA},
                   {Channel{59, kDown}, Channel{0, kDown}, Channel{0, kUp}, Channel{0, kDown}},
                   {Status::released, Status::pressed, Status::released, Status::pressed},
                   {kControlLeft, kKeyA}},
        StatusCase{"a_before_control",
                   PhysicalKeySet{kControlLeft, kKeyA},
                   {Channel{0, kDown}, Channel{59, kDown}, Channel{59, kUp}},
                   {Status::released, Status::pressed, Status::released},
                   {kKeyA}},
        StatusCase{"repeat_changes_nothing",
                   PhysicalKeySet{kMetaRight},
                   {Channel{54, kRepeat}, Channel{54, kDown}, Channel{54, kRepeat}},
                   {Status::released, Status::pressed},
                   {kMetaRight}},
        StatusCase{"other_side_is_another_key",
                   PhysicalKeySet{kMetaRight},
                   {Channel{55, kDown}, Channel{55, kUp}},
                   {Status::released},
                   {}},
        // Keys of other combinations do not matter: the held combination stays pressed.
        StatusCase{"other_keys_while_held",
                   PhysicalKeySet{kMetaRight},
                   {Channel{54, kDown}, Channel{0, kDown}, Channel{56, kDown}, Channel{0, kUp}},
                   {Status::released, Status::pressed},
                   {kMetaRight}},
        StatusCase{"codes_without_a_key",
                   PhysicalKeySet{kMetaRight},
                   {Channel{52, kDown}, Channel{127, kDown}, Channel{-5, kUp}},
                   {Status::released},
                   {}},
        StatusCase{"set_hotkey_while_pressed",
                   PhysicalKeySet{kMetaRight},
                   {Channel{54, kDown}, SetHotkey{{kMetaRight}}, Channel{54, kUp}},
                   {Status::released, Status::pressed, Status::released},
                   {}},
        StatusCase{"set_hotkey_while_released",
                   PhysicalKeySet{kMetaRight},
                   {SetHotkey{{kMetaLeft}}, Channel{54, kDown}, Channel{55, kDown}},
                   {Status::released, Status::released, Status::pressed},
                   {kMetaLeft}},
        // Without a combination every key is tracked and nothing is ever pressed.
        StatusCase{"no_hotkey",
                   std::nullopt,
                   {Channel{0, kDown}, Channel{54, kDown}, Channel{0, kUp},
                    Window{kF1, UiType::down, kHandled}},
                   {Status::released},
                   {kMetaRight, kF1}},
        StatusCase{"empty_combination",
                   PhysicalKeySet{},
                   {Channel{54, kDown}, Window{kMetaRight, UiType::down, kIgnored}},
                   {Status::released},
                   {}},
        StatusCase{"window_keys",
                   PhysicalKeySet{kMetaRight},
                   {Window{kMetaRight, UiType::down, kHandled},
                    Window{kMetaRight, UiType::repeat, kHandled},
                    Window{kKeyA, UiType::down, kIgnored},
                    Window{kMetaRight, UiType::up, kHandled}},
                   {Status::released, Status::pressed, Status::released},
                   {}},
        // The channel also reports the window's own keys: the second report changes nothing.
        StatusCase{"same_press_from_channel_and_window",
                   PhysicalKeySet{kControlLeft, kKeyA},
                   {Channel{59, kDown}, Window{kControlLeft, UiType::down, kHandled},
                    Window{kKeyA, UiType::down, kHandled}, Channel{0, kDown}, Channel{0, kUp},
                    Window{kKeyA, UiType::up, kHandled}},
                   {Status::released, Status::pressed, Status::released},
                   {kControlLeft}}),
    [](const auto &info) { return std::string(info.param.name); });

// A new controller has no hotkey, an empty pressedKeys and a released status.
TEST(HotkeyStatusControllerHolders, SetHotkeyPublishesTheHotkeyAnEmptySetAndReleased) {
  auto platform = std::make_shared<FakeChordwatchPlatform>();
  engine::ScopedService<ChordwatchPlatform> scoped(platform);
  HotkeyStatusController controller;
  EXPECT_EQ(controller.hotkey.value(), std::nullopt);
  EXPECT_TRUE(controller.pressedKeys.value().empty());
  EXPECT_EQ(controller.status.value(), Status::released);

  runtime::Lifetime watcher;
  std::vector<std::string> published;
  controller.hotkey.listenChanges(watcher, [&](const auto &) { published.push_back("hotkey"); });
  controller.pressedKeys.listenChanges(watcher, [&](const auto &keys) {
    published.push_back("pressed " + std::to_string(keys.size()));
  });
  controller.status.listenChanges(watcher, [&](Status status) {
    published.push_back(status == Status::pressed ? "status pressed" : "status released");
  });
  // With no combination set, every key is tracked, so this window press publishes "pressed 1".
  controller.handleUiKeyEvent({UiType::down, kMetaRight});
  // setHotkey publishes the hotkey, then an empty pressedKeys, then released, in that order. The
  // key held from the earlier step is dropped.
  controller.setHotkey(Hotkey{{kMetaRight, kShiftLeft}});
  testing_support::drainEvents();
  EXPECT_EQ(published,
            (std::vector<std::string>{"pressed 1", "hotkey", "pressed 0", "status released"}));
  EXPECT_EQ(controller.hotkey.value(), (Hotkey{{kMetaRight, kShiftLeft}}));
}

TEST(HotkeyStatusControllerLifetime, DroppingTheControllerEndsItsListen) {
  auto platform = std::make_shared<FakeChordwatchPlatform>();
  engine::ScopedService<ChordwatchPlatform> scoped(platform);
  auto controller = std::make_unique<HotkeyStatusController>();
  // Gives the queued event a key of the combination, so handling it would touch the controller's
  // state.
  controller->setHotkey(Hotkey{{kMetaRight}});
  platform->send({kMetaRight, kDown});
  // Destroying the controller must close its listen at once: the count is checked without draining
  // first.
  controller.reset();
  EXPECT_EQ(platform->openListens(), 0u);
  // The event already on its way finds nothing to touch.
  testing_support::drainEvents();
}

} // namespace
} // namespace chordwatch
