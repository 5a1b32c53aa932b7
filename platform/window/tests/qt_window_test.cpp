// The window service on a real Qt top-level widget (offscreen), and the compositor question on
// the test session's X server.
#include "platform/window/qt_window.h"
#include "platform/x11_display/open_x11_display.h"
#include "platform/window/simulated_window.h"

#include "testing/event_loop.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// After every other header: the X11 headers define macros such as None and Bool.
#include <X11/Xlib.h>

namespace platform {
namespace {

using testing_support::runTask;

class QtWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    widget = std::make_unique<QWidget>();
    widget->setWindowTitle(QStringLiteral("Lorvo"));
    widget->setGeometry(100, 200, 450, 600);
    widget->show();
    QPointer<QWidget> target = widget.get();
    service = std::make_unique<QtWindow>([target]() -> QWidget * { return target.data(); });
  }

  std::unique_ptr<QWidget> widget;
  std::unique_ptr<QtWindow> service;
};

TEST_F(QtWindowTest, FloatingLevelKeepsTheWindowOnTopAndShownWhereItWas) {
  runTask(service->setLevel(WindowLevel::floating));
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->geometry(), QRect(100, 200, 450, 600));

  runTask(service->setLevel(WindowLevel::floating));
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  runTask(service->setLevel(WindowLevel::normal));
  EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->geometry(), QRect(100, 200, 450, 600));
}

// A level change on a shown window keeps its native window shown: re-creating it, or hiding and
// showing it, unmaps and maps the window again, which the desktop shows as the window closing
// and opening.
TEST_F(QtWindowTest, ChangingTheLevelOfAShownWindowKeepsItsNativeWindow) {
  ASSERT_NE(widget->windowHandle(), nullptr);
  QPointer<QWindow> native = widget->windowHandle();
  const WId id = widget->winId();
  int hidden = 0;
  QObject::connect(native, &QWindow::visibleChanged, native,
                   [&hidden](bool visible) { hidden += visible ? 0 : 1; });
  for (WindowLevel level : {WindowLevel::floating, WindowLevel::normal, WindowLevel::floating}) {
    runTask(service->setLevel(level));
    EXPECT_EQ(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
              level == WindowLevel::floating);
    ASSERT_FALSE(native.isNull()) << "the native window was destroyed";
    EXPECT_EQ(native->flags().testFlag(Qt::WindowStaysOnTopHint), level == WindowLevel::floating);
    EXPECT_EQ(widget->windowHandle(), native.data());
    EXPECT_EQ(widget->winId(), id);
    EXPECT_TRUE(widget->isVisible());
  }
  EXPECT_EQ(hidden, 0) << "the native window was hidden and shown again";
}

// A window that has no native window yet takes the level as a flag, which its native window
// gets when it is made.
TEST(QtWindowBeforeShow, TheLevelIsAFlagOfTheWindowToBeMade) {
  QWidget widget;
  QtWindow service([&widget]() -> QWidget * { return &widget; });
  runTask(service.setLevel(WindowLevel::floating));
  EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(widget.isVisible());
  widget.show();
  ASSERT_NE(widget.windowHandle(), nullptr);
  EXPECT_TRUE(widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(QtWindowTest, FrameIsReadAndSetAsTheWidgetGeometry) {
  EXPECT_EQ(runTask(service->frame()), QRect(100, 200, 450, 600));
  runTask(service->setFrame(QRect(165, 440, 320, 120)));
  EXPECT_EQ(widget->geometry(), QRect(165, 440, 320, 120));
  EXPECT_EQ(runTask(service->frame()), QRect(165, 440, 320, 120));
  EXPECT_THROW(runTask(service->setFrame(QRect(0, 0, 0, 10))), std::invalid_argument);
  EXPECT_EQ(widget->geometry(), QRect(165, 440, 320, 120));
}

// A menu bar inside the window (no global menu) is not the content's: the frame asked for is
// what the content below the bar gets, and the window grows upward by the bar's height.
TEST_F(QtWindowTest, AMenuBarInsideTheWindowIsNotPartOfTheFrame) {
  auto *layout = new QVBoxLayout(widget.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto *menuBar = new QMenuBar(widget.get());
  menuBar->setNativeMenuBar(false);
  menuBar->addMenu(QStringLiteral("Lorvo"));
  layout->setMenuBar(menuBar);
  auto *content = new QWidget;
  layout->addWidget(content);
  testing_support::drainEvents();
  const int bar = menuBar->sizeHint().height();
  ASSERT_GT(bar, 0);

  EXPECT_EQ(runTask(service->frame()), QRect(100, 200 + bar, 450, 600 - bar));
  runTask(service->setFrame(QRect(165, 440, 320, 120)));
  EXPECT_EQ(widget->geometry(), QRect(165, 440 - bar, 320, 120 + bar));
  EXPECT_EQ(runTask(service->frame()), QRect(165, 440, 320, 120));
  widget->layout()->activate();
  EXPECT_EQ(content->size(), QSize(320, 120));
}

TEST_F(QtWindowTest, AppearanceOverridesThePaletteOfTheWindow) {
  runTask(service->overrideAppearance(WindowAppearance::dark));
  EXPECT_LT(widget->palette().color(QPalette::Window).lightness(), 64);
  EXPECT_GT(widget->palette().color(QPalette::WindowText).lightness(), 192);
  runTask(service->overrideAppearance(WindowAppearance::light));
  EXPECT_GT(widget->palette().color(QPalette::Window).lightness(), 192);
  EXPECT_LT(widget->palette().color(QPalette::WindowText).lightness(), 64);
}

TEST_F(QtWindowTest, WithoutACompositorTheBackgroundStaysSolid) {
  // The offscreen platform has no compositor.
  ASSERT_FALSE(service->canBeTranslucent());
  runTask(service->setFullyTransparent());
  EXPECT_FALSE(widget->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(widget->autoFillBackground());
}

TEST_F(QtWindowTest, TitleIsClearedAndContentHasNoMargins) {
  widget->setContentsMargins(4, 4, 4, 4);
  runTask(service->initialize());
  runTask(service->hideTitle());
  runTask(service->setFullSizeContentView());
  EXPECT_TRUE(widget->windowTitle().isEmpty());
  EXPECT_EQ(widget->contentsMargins(), QMargins());
}

TEST_F(QtWindowTest, EveryCallFailsOnceTheWindowIsGone) {
  widget.reset();
  EXPECT_THROW(runTask(service->initialize()), std::runtime_error);
  EXPECT_THROW(runTask(service->frame()), std::runtime_error);
  EXPECT_THROW(runTask(service->setLevel(WindowLevel::floating)), std::runtime_error);
}

TEST(SimulatedWindow, RecordsTheCallsAndFailsTheOneAfterFailNext) {
  SimulatedWindow window(QRect(10, 10, 450, 600));
  runTask(window.setLevel(WindowLevel::floating));
  window.failNext("setFrame", "window gone");
  EXPECT_THROW(runTask(window.setFrame(QRect(1, 1, 5, 5))), std::runtime_error);
  runTask(window.overrideAppearance(WindowAppearance::dark));
  EXPECT_EQ(window.calls(),
            (std::vector<std::string>{"setLevel", "setFrame", "overrideAppearance"}));
  EXPECT_EQ(window.level(), WindowLevel::floating);
  EXPECT_EQ(window.currentFrame(), QRect(10, 10, 450, 600));
  EXPECT_EQ(window.appearance(), WindowAppearance::dark);
}

// The compositor question against the real X server of the test session: none runs there, and
// once a program owns the compositor selection the answer turns.
TEST(X11Compositor, AnsweredByTheOwnerOfTheCompositorSelection) {
  const char *name = std::getenv("LORVO_TEST_X11_DISPLAY");
  if (name == nullptr || *name == '\0') {
    if (testing_support::underCi()) {
      FAIL() << "LORVO_TEST_X11_DISPLAY is not set; run inside tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no test X display (run inside tools/with_test_session.sh)";
  }
  Display *display = openX11Display(name);
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(QtWindow::x11DisplayHasCompositor(display));

  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  const Window owner =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, atom, owner, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(QtWindow::x11DisplayHasCompositor(display));

  XDestroyWindow(display, owner);
  XSync(display, False);
  EXPECT_FALSE(QtWindow::x11DisplayHasCompositor(display));
  XCloseDisplay(display);
  EXPECT_FALSE(QtWindow::x11DisplayHasCompositor(nullptr));
}

} // namespace
} // namespace platform
