// Against windows on the test display: windows of this test arranged as programs and window
// managers arrange theirs, and a real xterm.
#include "platform/target_program/focused_window.h"
#include "platform/x11_display/open_x11_display.h"

#include "testing/event_loop.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// After the Qt and GoogleTest headers: the X11 headers define macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class X11FocusedWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char *name = std::getenv("LORVO_TEST_X11_DISPLAY");
    if (name == nullptr || name[0] == '\0') {
      if (std::getenv("CI") != nullptr) {
        FAIL() << "no test display";
      }
      GTEST_SKIP() << "no test display";
    }
    displayName_ = name;
    display_ = platform::openX11Display(displayName_);
    ASSERT_NE(display_, nullptr);
    focused_ = platform::makeX11FocusedWindowPlatform(displayName_);
    ASSERT_NE(focused_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) {
      XSetInputFocus(display_, None, RevertToNone, CurrentTime);
      XCloseDisplay(display_);
    }
  }

  Window window(Window parent, const char *instance = nullptr, const char *klass = nullptr) {
    const Window made = XCreateSimpleWindow(display_, parent, 0, 0, 200, 100, 0, 0, 0);
    if (instance != nullptr) {
      XClassHint hint{const_cast<char *>(instance), const_cast<char *>(klass)};
      XSetClassHint(display_, made, &hint);
    }
    XMapWindow(display_, made);
    return made;
  }

  void focus(Window target) {
    // Focus needs a viewable window: wait until the server maps it.
    XSync(display_, False);
    XWindowAttributes attributes{};
    ASSERT_TRUE(testing_support::waitUntil([&] {
      return XGetWindowAttributes(display_, target, &attributes) != 0 &&
             attributes.map_state == IsViewable;
    }));
    XSetInputFocus(display_, target, RevertToNone, CurrentTime);
    XSync(display_, False);
  }

  std::string displayName_;
  Display *display_ = nullptr;
  std::shared_ptr<platform::FocusedWindowPlatform> focused_;
};

TEST_F(X11FocusedWindowTest, FindsTheWindowThatCarriesTheClass) {
  const Window root = DefaultRootWindow(display_);
  // A program's top-level window with a child that holds the focus (xterm's text area).
  const Window topLevel = window(root, "work", "XTerm");
  const Window child = window(topLevel);
  // A window manager's frame around a program's window, the focus on the frame.
  const Window frame = window(root);
  const Window inner = window(frame);
  const Window client = window(inner, "mousepad", "Mousepad");
  // A window that carries no class anywhere.
  const Window bare = window(root);

  struct Case {
    const char *what;
    Window focus;
    Window expectedWindow;
    const char *expectedClass;
  };
  const Case cases[] = {
      {"the top-level window itself", topLevel, topLevel, "XTerm"},
      {"a child of it", child, topLevel, "XTerm"},
      {"the frame around it", frame, client, "Mousepad"},
      {"an inner frame window", inner, client, "Mousepad"},
  };
  for (const Case &c : cases) {
    focus(c.focus);
    const auto found = focused_->focusedWindow();
    ASSERT_TRUE(found.has_value()) << c.what;
    EXPECT_EQ(found->window, c.expectedWindow) << c.what;
    EXPECT_EQ(found->windowClass.className, c.expectedClass) << c.what;
  }
  focus(bare);
  EXPECT_EQ(focused_->focusedWindow(), std::nullopt);
  XSetInputFocus(display_, None, RevertToNone, CurrentTime);
  XSync(display_, False);
  EXPECT_EQ(focused_->focusedWindow(), std::nullopt);
  XDestroyWindow(display_, topLevel);
  XDestroyWindow(display_, frame);
  XDestroyWindow(display_, bare);
}

TEST_F(X11FocusedWindowTest, ReadsARealTerminal) {
  QProcess xterm;
  xterm.start("xterm", {"-display", QString::fromStdString(displayName_), "-name", "lorvo-test",
                        "-e", "sleep", "600"});
  ASSERT_TRUE(xterm.waitForStarted());
  // xterm does not take the focus itself (there is no window manager): give it to the first
  // window of its class once it is mapped.
  std::optional<platform::FocusedWindow> found;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    Window rootOfTree = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &rootOfTree, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
      XClassHint hint{};
      XWindowAttributes attributes{};
      if (XGetClassHint(display_, children[i], &hint) != 0) {
        const bool ours = std::string(hint.res_name) == "lorvo-test";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (ours && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          XSetInputFocus(display_, children[i], RevertToNone, CurrentTime);
          XSync(display_, False);
        }
      }
    }
    if (children != nullptr) {
      XFree(children);
    }
    found = focused_->focusedWindow();
    return found.has_value() && found->windowClass.instanceName == "lorvo-test";
  }));
  EXPECT_EQ(found->windowClass.className, "XTerm");
  EXPECT_EQ(platform::targetProgramOf(found->windowClass).pasteKeys,
            platform::PasteKeys::ShiftInsertWithPrimary);
  xterm.kill();
  xterm.waitForFinished();
}

} // namespace
