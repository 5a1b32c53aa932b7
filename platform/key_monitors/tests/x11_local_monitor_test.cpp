// The local monitors on a real X server: XTest presses keys while one of the application's own
// windows has the focus, and the monitors must report them once, with the Caps Lock lock that
// the keyboard has at each event.
#include "key_event_printer.h"
#include "platform/key_monitors/linux_key_monitors_platform.h"

#include "testing/event_loop.h"
#include "x11_raw_key_reader.h"

#include <QGuiApplication>
#include <QWindow>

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

// The test display must be in place before the shared main creates the application, which then
// runs on X11 instead of the offscreen platform.
const bool kUsesTestDisplay = [] {
  const char *display = std::getenv("LORVO_TEST_X11_DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    return false;
  }
  setenv("DISPLAY", display, 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}();

using device_modifier_flags::kLeftShift;
using modifier_flags::kCapsLock;
using modifier_flags::kShift;

constexpr unsigned kKeyA = 38;
constexpr unsigned kShiftL = 50;
constexpr unsigned kCapsLockKey = 66;

KeyEvent down(std::uint16_t code, std::uint64_t flags = 0) {
  return {KeyEventType::KeyDown, code, false, flags};
}
KeyEvent up(std::uint16_t code, std::uint64_t flags = 0) {
  return {KeyEventType::KeyUp, code, false, flags};
}
KeyEvent flags(std::uint16_t code, std::uint64_t flags) {
  return {KeyEventType::FlagsChanged, code, false, flags};
}

class X11LocalMonitor : public testing::Test {
protected:
  void SetUp() override {
    LORVO_REQUIRE_X11_TEST_DISPLAY(kUsesTestDisplay);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    injector_ = openX11Display(std::getenv("LORVO_TEST_X11_DISPLAY"));
    ASSERT_NE(injector_, nullptr);
    window_.resize(200, 100);
    window_.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return window_.isExposed(); }));
    XSetInputFocus(injector_, static_cast<Window>(window_.winId()), RevertToPointerRoot,
                   CurrentTime);
    XSync(injector_, False);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  }

  void TearDown() override {
    if (injector_ != nullptr) {
      // The display is shared with the other tests: leave no key held and the lock off.
      key(kShiftL, false);
      XkbLockModifiers(injector_, XkbUseCoreKbd, LockMask, 0);
      XSync(injector_, False);
      XCloseDisplay(injector_);
    }
  }

  void key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(injector_, keycode, press ? True : False, CurrentTime);
    XSync(injector_, False);
  }
  // Waits until the window has had the key, so that the next key comes after it.
  void tapAndWait(unsigned keycode, std::size_t seenAfter) {
    key(keycode, true);
    key(keycode, false);
    ASSERT_TRUE(testing_support::waitUntil([&] { return seen_.size() >= seenAfter; }));
  }

  QWindow window_;
  Display *injector_ = nullptr;
  std::vector<KeyEvent> seen_;
};

TEST_F(X11LocalMonitor, ReportsTheWindowsKeysWithTheKeyboardsLock) {
  LinuxKeyMonitorsPlatform service;
  runtime::Lifetime listening;
  service.localKeyEvents().listen(listening,
                                  [&](const KeyEvent &event) { seen_.push_back(event); });

  key(kShiftL, true);
  tapAndWait(kKeyA, 3);
  key(kShiftL, false);
  ASSERT_TRUE(testing_support::waitUntil([&] { return seen_.size() == 4; }));
  // Locked by the key, then unlocked by another program: each reported at the next event.
  tapAndWait(kCapsLockKey, 5);
  tapAndWait(kKeyA, 7);
  XkbLockModifiers(injector_, XkbUseCoreKbd, LockMask, 0);
  XSync(injector_, False);
  tapAndWait(kKeyA, 10);
  testing_support::drainEvents();

  const std::uint64_t shiftHeld = kShift | kLeftShift;
  EXPECT_EQ(seen_,
            (std::vector<KeyEvent>{flags(56, shiftHeld), down(0, shiftHeld), up(0, shiftHeld),
                                   flags(56, 0), flags(57, kCapsLock), down(0, kCapsLock),
                                   up(0, kCapsLock), flags(57, 0), down(0), up(0)}));
}

} // namespace
} // namespace platform
