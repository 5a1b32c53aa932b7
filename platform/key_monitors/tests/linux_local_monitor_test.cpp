#include "key_event_builders.h"
#include "key_event_printer.h"
#include "platform/key_monitors/linux_key_monitors_platform.h"
#include "testing/event_loop.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using device_modifier_flags::kLeftShift;
using modifier_flags::kCapsLock;
using modifier_flags::kShift;

using namespace test_keys;

constexpr unsigned kCapsLockKey = 66;
constexpr unsigned kMenu = 135;

struct QtKey {
  bool press;
  unsigned scanCode;
  bool autoRepeat = false;
  // The Caps Lock lock that the keyboard reports while this event is handled.
  bool lock = false;
};

struct LocalCase {
  const char *name;
  std::vector<QtKey> keys;
  std::vector<KeyEvent> expected;
  // Whether the lock can be read at all (it cannot off X11); the lock when the monitor starts.
  bool lockReadable = false;
  bool lockAtStart = false;
};

void send(QObject *receiver, const QtKey &key) {
  QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_unknown,
                  Qt::NoModifier, key.scanCode, 0, 0, QString(), key.autoRepeat);
  QCoreApplication::sendEvent(receiver, &event);
}

class LinuxLocalMonitor : public testing::TestWithParam<LocalCase> {};

TEST_P(LinuxLocalMonitor, ReportsTheWindowsKeysAsMacEvents) {
  QWindow window;
  bool lockNow = GetParam().lockAtStart;
  LinuxKeyMonitorsPlatform::Options options;
  options.capsLockState = [&]() -> std::optional<bool> {
    return GetParam().lockReadable ? std::optional<bool>(lockNow) : std::nullopt;
  };
  LinuxKeyMonitorsPlatform service(options);
  std::vector<KeyEvent> seen;
  runtime::Lifetime listening;
  service.localKeyEvents().listen(listening, [&](const KeyEvent &event) { seen.push_back(event); });
  for (const QtKey &key : GetParam().keys) {
    lockNow = key.lock;
    send(&window, key);
  }
  testing_support::drainEvents();
  EXPECT_EQ(seen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LinuxLocalMonitor,
    testing::Values(
        // Qt's automatic repeats come as release and press pairs; only the presses count.
        LocalCase{"held_letter",
                  {{true, kKeyA},
                   {false, kKeyA, true},
                   {true, kKeyA, true},
                   {false, kKeyA, true},
                   {true, kKeyA, true},
                   {false, kKeyA}},
                  {down(0), down(0, true), down(0, true), up(0)}},
        LocalCase{"shift_held_around_a_letter",
                  {{true, kShiftL}, {true, kKeyA}, {false, kKeyA}, {false, kShiftL}},
                  {flags(56, kShift | kLeftShift), down(0, false, kShift | kLeftShift),
                   up(0, kShift | kLeftShift), flags(56, 0)}},
        // Shift held before the monitor started: its release is a release.
        LocalCase{"shift_released_after_the_start", {{false, kShiftL}}, {flags(56, 0)}},
        // Without a readable lock, it toggles at each press; releases say nothing.
        LocalCase{"caps_lock_twice_without_keyboard_state",
                  {{true, kCapsLockKey},
                   {false, kCapsLockKey},
                   {true, kCapsLockKey},
                   {false, kCapsLockKey}},
                  {flags(57, kCapsLock), flags(57, 0)}},
        // The keyboard locks at the first press and unlocks at the second release.
        LocalCase{"caps_lock_twice_from_keyboard_state",
                  {{true, kCapsLockKey, false, true},
                   {false, kCapsLockKey, false, true},
                   {true, kCapsLockKey, false, true},
                   {false, kCapsLockKey, false, false}},
                  {flags(57, kCapsLock), flags(57, 0)},
                  true},
        // Locked at the start and unlocked by another program: reported before the next key.
        LocalCase{"lock_changed_elsewhere",
                  {{true, kKeyA, false, true}, {false, kKeyA, false, true}, {true, kKeyA}},
                  {down(0, false, kCapsLock), up(0, kCapsLock), flags(57, 0), down(0)},
                  true,
                  true},
        LocalCase{"unmapped_and_unknown_keys",
                  {{true, kMenu}, {false, kMenu}, {true, 0}, {true, kKeyA}},
                  {down(0)}}),
    [](const auto &info) { return std::string(info.param.name); });

constexpr unsigned kKeyB = 56;

TEST(LinuxLocalMonitorLifetime, CountsEachEventOnceAndReadsOnlyWhileListenedTo) {
  QWindow window;
  QObject widgetLikeReceiver;
  LinuxKeyMonitorsPlatform service;
  std::vector<KeyEvent> seen;
  runtime::Lifetime listening;
  service.localKeyEvents().listen(listening, [&](const KeyEvent &event) { seen.push_back(event); });

  // A key event propagating through a non-window object is the same key a second time.
  send(&widgetLikeReceiver, {true, kKeyA});
  send(&window, {true, kKeyA});
  testing_support::drainEvents();
  EXPECT_EQ(seen, std::vector<KeyEvent>{down(0)});

  // An ended listen gets no more keys; a new one gets the keys from its start on.
  listening.end();
  send(&window, {false, kKeyA});
  testing_support::drainEvents();
  EXPECT_EQ(seen, std::vector<KeyEvent>{down(0)});

  service.localKeyEvents().listen(listening, [&](const KeyEvent &event) { seen.push_back(event); });
  send(&window, {true, kKeyB});
  send(&window, {false, kKeyB});
  testing_support::drainEvents();
  EXPECT_EQ(seen, (std::vector<KeyEvent>{down(0), down(11), up(11)}));
}

} // namespace
} // namespace platform
