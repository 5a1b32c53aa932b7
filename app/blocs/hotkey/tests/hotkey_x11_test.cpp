// A key pressed on the test session's X server, while another program's window has the focus,
// reaches the hotkey component: XTest, the X11 key monitors, the chordwatch plug-in, the
// channel "chordwatch/events", the status controller and the component.
#include "hotkey/hotkey_bloc.h"
#include "hotkey_test_support.h"

#include "chordwatch/api/method_channel_chordwatch.h"
#include "chordwatch_plugin.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "lorvo_db/app_settings_bloc.h"
#include "platform/linux_key_monitor_service.h"
#include "testing/event_loop.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// After every other header: the X11 headers define macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lorvo_app {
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

// X11 key code of the right Super key (evdev 126 + 8): the right Command key.
constexpr unsigned kSuperR = 134;

// Every line that Qt's logging would print while the test runs.
std::vector<std::string> &loggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

void recordLine(QtMsgType, const QMessageLogContext &, const QString &message) {
  loggedLines().push_back(message.toStdString());
}

// Another program's window, which has the keyboard focus while it lives.
class ForeignWindow {
public:
  explicit ForeignWindow(const std::string &displayName) {
    display_ = XOpenDisplay(displayName.c_str());
    if (display_ == nullptr) {
      return;
    }
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
  ~ForeignWindow() {
    if (display_ != nullptr) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }
  Display *display() const { return display_; }
  bool hasFocus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
  }
  void key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
    XSync(display_, False);
  }

private:
  Display *display_ = nullptr;
  Window window_ = 0;
};

TEST(HotkeyX11, AKeyPressedInAnotherWindowStartsAndItsReleaseStops) {
  if (!kUsesTestDisplay) {
    if (std::string(std::getenv("CI") ? std::getenv("CI") : "") == "true") {
      FAIL() << "LORVO_TEST_X11_DISPLAY is not set; run inside tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no X11 test display (LORVO_TEST_X11_DISPLAY)";
  }
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const std::string displayName = std::getenv("LORVO_TEST_X11_DISPLAY");
  loggedLines().clear();
  const QtMessageHandler previousHandler = qInstallMessageHandler(recordLine);

  ForeignWindow other(displayName);
  ASSERT_NE(other.display(), nullptr);
  ASSERT_TRUE(other.hasFocus());
  int eventBase, errorBase, major, minor;
  ASSERT_TRUE(XTestQueryExtension(other.display(), &eventBase, &errorBase, &major, &minor));

  engine::ServiceRegistry services;
  services.install<platform::KeyMonitorService>(std::make_shared<platform::LinuxKeyMonitorService>(
      platform::LinuxKeyMonitorService::Options{displayName, {}, {}}));
  engine::Engine engine(services);
  chordwatch::ChordwatchPlugin::registerWith(engine.registrarForPlugin("ChordwatchPlugin"));
  chordwatch::ChordwatchPlatform::setInstance(
      std::make_shared<chordwatch::MethodChannelChordwatch>(engine.appMessenger()));

  {
    auto settings = std::make_shared<lorvo_db::AppSettingsBloc>(
        std::make_shared<hotkey_testing::MemoryStore>());
    auto dictation = std::make_shared<hotkey_testing::RecordingDictation>();
    HotkeyBloc bloc(settings, dictation);
    // Once the plug-in answers a call sent after the listens, their monitors read the keys.
    engine::MethodChannel methods("chordwatch/methods", engine.appMessenger());
    bool answered = false;
    methods.invokeMethod("ping", engine::Value(), [&](const auto &) { answered = true; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return answered; }));
    testing_support::drainEvents();
    dictation->calls.clear();
    // The keys held, as the component's controller reads them from the channel. (The plug-in
    // serves one listen at a time, so the test watches the component's own listen.)
    zorpa_utils::Lifetime watcher;
    std::vector<chordwatch::PhysicalKeySet> pressed;
    bloc.controller.pressedKeys.listenChanges(
        watcher, [&](const chordwatch::PhysicalKeySet &keys) { pressed.push_back(keys); });

    other.key(kSuperR, true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 1; }));
    EXPECT_EQ(dictation->calls.back(), "start");
    other.key(kSuperR, false);
    ASSERT_TRUE(testing_support::waitUntil([&] { return dictation->calls.size() == 2; }));
    EXPECT_EQ(dictation->calls.back(), "stop key-up");

    EXPECT_EQ(pressed, (std::vector<chordwatch::PhysicalKeySet>{
                           {chordwatch::physical_keys::kMetaRight}, {}}));
  }
  chordwatch::ChordwatchPlatform::setInstance(nullptr);
  qInstallMessageHandler(previousHandler);

  // No line names the keys that went by.
  for (const std::string &line : loggedLines()) {
    for (const char *word : {"HotkeyEvent", "PhysicalKey", "Meta", "keyCode", "134"}) {
      EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
  }
}

} // namespace
} // namespace lorvo_app
