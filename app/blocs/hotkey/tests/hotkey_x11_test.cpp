// A key pressed on the test session's X server, while another program's window has the focus,
// reaches the hotkey component: XTest, the X11 key monitors, the chordwatch plug-in, the
// channel "chordwatch/events", the status controller and the component.
#include "blocs/hotkey/hotkey_bloc.h"
#include "hotkey_test_support.h"
#include "platform/x11_display/open_x11_display.h"

#include "chordwatch/api/method_channel_chordwatch.h"
#include "chordwatch_plugin.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/service_registry.h"
#include "lorvo_db/app_settings_bloc.h"
#include "platform/key_monitors/linux_key_monitors_platform.h"
#include "testing/event_loop.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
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
    display_ = platform::openX11Display(displayName);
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

// The plug-in on the real X11 monitors, the component on the channel, and a second X client
// that presses keys with XTest.
class HotkeyX11 : public testing::Test {
protected:
  void SetUp() override {
    LORVO_REQUIRE_X11_TEST_DISPLAY(kUsesTestDisplay);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    displayName_ = std::getenv("LORVO_TEST_X11_DISPLAY");
    loggedLines().clear();
    previousHandler_ = qInstallMessageHandler(recordLine);
    handlerInstalled_ = true;

    other_ = std::make_unique<ForeignWindow>(displayName_);
    ASSERT_NE(other_->display(), nullptr);
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE(XTestQueryExtension(other_->display(), &eventBase, &errorBase, &major, &minor));

    services_.install<platform::KeyMonitorsPlatform>(
        std::make_shared<platform::LinuxKeyMonitorsPlatform>(
            platform::LinuxKeyMonitorsPlatform::Options{displayName_, {}, {}}));
    engine_ = std::make_unique<engine::Engine>(services_);
    chordwatch::ChordwatchPlugin::registerWith(engine_->registrarForPlugin("ChordwatchPlugin"));
    engine::ServiceRegistry::global().install<chordwatch::ChordwatchPlatform>(
        std::make_shared<chordwatch::MethodChannelChordwatch>(engine_->appMessenger()));

    settings_ = std::make_shared<lorvo_db::AppSettingsBloc>(
        std::make_shared<hotkey_testing::MemoryStore>());
    bloc_ = std::make_unique<HotkeyBloc>(settings_, dictation_);
    // Once the plug-in answers a call sent after the listen, its monitors read the keys.
    engine::MethodChannel methods("chordwatch/methods", engine_->appMessenger());
    bool answered = false;
    methods.invokeMethod("ping", engine::Value(), [&](const auto &) { answered = true; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return answered; }));
    testing_support::drainEvents();
    dictation_->calls.clear();
    // The keys held, as the component's controller reads them from the channel: a new set for
    // every key event that reaches it. (The plug-in serves one listen at a time, so the test
    // watches the component's own listen.)
    bloc_->controller.pressedKeys.listenChanges(
        watcher_, [this](const chordwatch::PhysicalKeySet &keys) { pressed_.push_back(keys); });
  }

  void TearDown() override {
    bloc_.reset();
    settings_.reset();
    engine::ServiceRegistry::global().remove<chordwatch::ChordwatchPlatform>();
    engine_.reset();
    other_.reset();
    if (!handlerInstalled_) {
      return;
    }
    qInstallMessageHandler(previousHandler_);
    // No line names the keys that went by.
    for (const std::string &line : loggedLines()) {
      for (const char *word : {"HotkeyEvent", "PhysicalKey", "Meta", "keyCode", "134"}) {
        EXPECT_EQ(line.find(word), std::string::npos) << line;
      }
    }
  }

  // Presses and releases the right Super key; the component starts, then stops, each once,
  // and its controller sees the press and the release of the right Command key once each.
  void pressAndReleaseTheHotkey() {
    other_->key(kSuperR, true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return dictation_->calls.size() == 1; }));
    EXPECT_EQ(dictation_->calls.back(), "start");
    other_->key(kSuperR, false);
    ASSERT_TRUE(testing_support::waitUntil([&] { return dictation_->calls.size() == 2; }));
    EXPECT_EQ(dictation_->calls.back(), "stop key-up");
    testing_support::drainEvents();
    EXPECT_EQ(pressed_, (std::vector<chordwatch::PhysicalKeySet>{
                            {chordwatch::physical_keys::kMetaRight}, {}}));
  }

  std::string displayName_;
  QtMessageHandler previousHandler_ = nullptr;
  bool handlerInstalled_ = false;
  std::unique_ptr<ForeignWindow> other_;
  engine::ServiceRegistry services_;
  std::unique_ptr<engine::Engine> engine_;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settings_;
  std::shared_ptr<hotkey_testing::RecordingDictation> dictation_ =
      std::make_shared<hotkey_testing::RecordingDictation>();
  std::unique_ptr<HotkeyBloc> bloc_;
  runtime::Lifetime watcher_;
  std::vector<chordwatch::PhysicalKeySet> pressed_;
};

TEST_F(HotkeyX11, AKeyPressedInAnotherWindowStartsAndItsReleaseStops) {
  ASSERT_TRUE(other_->hasFocus());
  pressAndReleaseTheHotkey();
}

// The application's own window: the key comes through the local monitor, not a second time
// through the global one.
TEST_F(HotkeyX11, AKeyPressedInTheApplicationsWindowCountsOnce) {
  QWidget window;
  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(testing_support::waitUntil([&] { return window.windowHandle()->isExposed(); }));
  XSetInputFocus(other_->display(), static_cast<Window>(window.winId()), RevertToPointerRoot,
                 CurrentTime);
  XSync(other_->display(), False);
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  pressAndReleaseTheHotkey();
}

} // namespace
} // namespace lorvo_app
