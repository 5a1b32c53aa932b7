// Drives the global monitors through a real X server: XTest injects key events on the test
// session's Xvfb display and the monitors must see them as macOS events.
#include "key_event_builders.h"
#include "key_event_printer.h"
#include "platform/key_monitors/linux_key_monitors_platform.h"

#include "testing/event_loop.h"
#include "x11_raw_key_reader.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// After every other header: the X11 headers define macros such as None and Bool.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform {
namespace {

using device_modifier_flags::kLeftShift;
using device_modifier_flags::kRightCommand;
using modifier_flags::kCapsLock;
using modifier_flags::kCommand;
using modifier_flags::kShift;

using namespace test_keys;


class X11GlobalMonitor : public testing::Test {
protected:
  void SetUp() override {
    const char *display = std::getenv("LORVO_TEST_X11_DISPLAY");
    if (display == nullptr || *display == '\0') {
      if (testing_support::underCi()) {
        FAIL() << "LORVO_TEST_X11_DISPLAY is not set; run inside tools/with_test_session.sh";
      }
      GTEST_SKIP() << "no test X display (run inside tools/with_test_session.sh)";
    }
    displayName_ = display;
    injector_ = openX11Display(displayName_);
    ASSERT_NE(injector_, nullptr);
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE(XTestQueryExtension(injector_, &eventBase, &errorBase, &major, &minor));
  }

  void TearDown() override {
    if (injector_ != nullptr) {
      // The display is shared with the other tests: leave no key held and the lock off.
      key(kShiftL, false);
      setCapsLock(false);
      XCloseDisplay(injector_);
    }
  }

  // Locks or unlocks Caps Lock without a key, as another program may.
  void setCapsLock(bool on) {
    XkbLockModifiers(injector_, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(injector_, False);
  }

  void key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(injector_, keycode, press ? True : False, CurrentTime);
    XSync(injector_, False);
  }
  void tap(unsigned keycode) {
    key(keycode, true);
    key(keycode, false);
  }

  std::string displayName_;
  Display *injector_ = nullptr;
};

TEST_F(X11GlobalMonitor, SeesInjectedKeysAsMacEventsWhileTheApplicationIsNotInFront) {
  bool applicationActive = false;
  int checksWhileActive = 0;
  LinuxKeyMonitorsPlatform service({displayName_,
                                    [&] {
                                      checksWhileActive += applicationActive ? 1 : 0;
                                      return applicationActive;
                                    },
                                    {}});
  std::vector<KeyEvent> seen;
  runtime::Lifetime listening;
  service.globalKeyEvents().listen(listening,
                                   [&](const KeyEvent &event) { seen.push_back(event); });
  ASSERT_TRUE(service.globalEventsAvailable());

  key(38, true); // A, pressed again before its release: an automatic repeat
  key(38, true);
  key(38, false);
  key(134, true); // Super_R: right Command
  key(134, false);
  key(50, true); // Shift_L, held around a letter
  tap(52);       // Z
  key(50, false);
  tap(66); // Caps Lock on (at the press)
  tap(66); // and off again (at the release)
  ASSERT_TRUE(testing_support::waitUntil([&] { return seen.size() == 11; }));
  // The application's own keys come through the local monitors, not a second time here.
  applicationActive = true;
  tap(56); // B
  ASSERT_TRUE(testing_support::waitUntil([&] { return checksWhileActive == 2; }));
  applicationActive = false;
  tap(54); // C

  const std::vector<KeyEvent> expected = {down(0),
                                          down(0, true),
                                          up(0),
                                          flags(54, kCommand | kRightCommand),
                                          flags(54, 0),
                                          flags(56, kShift | kLeftShift),
                                          {KeyEventType::KeyDown, 6, false, kShift | kLeftShift},
                                          up(6, kShift | kLeftShift),
                                          flags(56, 0),
                                          flags(57, kCapsLock),
                                          flags(57, 0),
                                          down(8),
                                          up(8)};
  EXPECT_TRUE(testing_support::waitUntil([&] { return seen.size() >= expected.size(); }));
  testing_support::drainEvents();
  EXPECT_EQ(seen, expected);
}

TEST_F(X11GlobalMonitor, StopsReadingWhenItsLastListenEnds) {
  LinuxKeyMonitorsPlatform service({displayName_, [] { return false; }, {}});
  std::vector<KeyEvent> seen;
  runtime::Lifetime listening;
  runtime::Subscription first = service.globalKeyEvents().listen(
      listening, [&](const KeyEvent &event) { seen.push_back(event); });
  tap(38);
  ASSERT_TRUE(testing_support::waitUntil([&] { return seen.size() == 2; }));

  first.cancel();
  tap(38);
  // A fresh listen proves that events still flow; the ended one got none of them.
  std::vector<KeyEvent> later;
  service.globalKeyEvents().listen(listening,
                                   [&](const KeyEvent &event) { later.push_back(event); });
  tap(39); // S
  ASSERT_TRUE(testing_support::waitUntil([&] { return later.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<KeyEvent>{down(0), up(0)}));
  EXPECT_EQ(later, (std::vector<KeyEvent>{down(1), up(1)}));
}

// The media keys reach a hotkey as well: Record (X11 175) as F18's code, the volume keys as
// their own.
TEST_F(X11GlobalMonitor, ReportsTheMediaKeysWithTheirMacCodes) {
  LinuxKeyMonitorsPlatform service({displayName_, [] { return false; }, {}});
  std::vector<KeyEvent> seen;
  runtime::Lifetime listening;
  service.globalKeyEvents().listen(listening,
                                   [&](const KeyEvent &event) { seen.push_back(event); });
  ASSERT_TRUE(service.globalEventsAvailable());
  tap(175); // XF86AudioRecord
  tap(121); // XF86AudioMute
  tap(122); // XF86AudioLowerVolume
  tap(123); // XF86AudioRaiseVolume
  const std::vector<KeyEvent> expected = {down(79), up(79), down(74), up(74),
                                          down(73), up(73), down(72), up(72)};
  EXPECT_TRUE(testing_support::waitUntil([&] { return seen.size() >= expected.size(); }));
  testing_support::drainEvents();
  EXPECT_EQ(seen, expected);
}

// A modifier held before the monitor starts counts as held, and its release reads as a release;
// a lock set without any key press is reported from the keyboard's state.
TEST_F(X11GlobalMonitor, FollowsTheKeyboardStateFromBeforeTheMonitorStarted) {
  key(kShiftL, true);
  setCapsLock(true);
  LinuxKeyMonitorsPlatform service({displayName_, [] { return false; }, {}});
  std::vector<KeyEvent> seen;
  runtime::Lifetime listening;
  service.globalKeyEvents().listen(listening,
                                   [&](const KeyEvent &event) { seen.push_back(event); });
  ASSERT_TRUE(service.globalEventsAvailable());

  tap(kKeyA);
  key(kShiftL, false);
  setCapsLock(false);
  tap(kKeyA);
  key(kShiftL, true);
  key(kShiftL, false);

  const std::uint64_t shiftHeld = kShift | kLeftShift | kCapsLock;
  const std::vector<KeyEvent> expected = {{KeyEventType::KeyDown, 0, false, shiftHeld},
                                          up(0, shiftHeld),
                                          flags(56, kCapsLock),
                                          flags(57, 0),
                                          down(0),
                                          up(0),
                                          flags(56, kShift | kLeftShift),
                                          flags(56, 0)};
  EXPECT_TRUE(testing_support::waitUntil([&] { return seen.size() >= expected.size(); }));
  testing_support::drainEvents();
  EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace platform
