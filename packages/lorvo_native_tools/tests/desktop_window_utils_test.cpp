/*
 * Tests DesktopWindowUtils in three places: on a real Qt widget, and on a SimulatedWindow that
 * records its calls and can fail one of them. They also test the frame arithmetic that keeps a
 * window's centre and getIOSafeLibraryPath on temporary folders. Window steps that run on later
 * event-loop turns are awaited with drainEvents or waitUntil before being checked.
 */
#include "desktop_window_utils/desktop_window_utils.h"
#include "desktop_window_utils/io_safe_library_path.h"

#include "engine/service_registry.h"
#include "platform/paths/paths_platform.h"
#include "platform/window/qt_window.h"
#include "platform/window/simulated_window.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using lorvo_native_tools::DesktopWindowUtils;
using platform::WindowLevel;
using testing_support::runTask;
using zorpa_components::Brightness;

// The utilities on a real top-level widget through the Qt window service.
class DesktopWindowUtilsOnAWidget : public ::testing::Test {
protected:
  void SetUp() override {
    widget = std::make_unique<QWidget>();
    widget->setWindowTitle(QStringLiteral("Lorvo"));
    // The frame (100, 200, 450, 600) is the one the later tests compare against.
    widget->setGeometry(100, 200, 450, 600);
    widget->show();
    // The window service reaches the widget through a QPointer, so it sees null rather than a
    // destroyed widget. Because `widget` is declared before `utils`, `utils` is destroyed first.
    QPointer<QWidget> target = widget.get();
    utils = std::make_unique<DesktopWindowUtils>(
        std::make_shared<platform::QtWindow>([target]() -> QWidget * { return target.data(); }));
  }

  std::unique_ptr<QWidget> widget;
  std::unique_ptr<DesktopWindowUtils> utils;
};

// resize takes the height first: resize(120, 320) gives a window 320 wide and 120 high around the
// same centre. Resizing back to 600 high and 450 wide restores the exact starting frame, and a
// zero height throws std::invalid_argument.
TEST_F(DesktopWindowUtilsOnAWidget, ResizeTakesTheHeightFirstAndKeepsTheCentre) {
  const QPoint centre = widget->geometry().center();
  runTask(utils->resize(120, 320));
  EXPECT_EQ(widget->width(), 320);
  EXPECT_EQ(widget->height(), 120);
  EXPECT_EQ(widget->geometry().center(), centre);

  runTask(utils->resize(600, 450));
  EXPECT_EQ(widget->geometry(), QRect(100, 200, 450, 600));
  EXPECT_THROW(runTask(utils->resize(0, 450)), std::invalid_argument);
}

// The on-top flag is waited for because initialize's steps start after it returns. The title is
// cleared, and the window stays shown and keeps its frame; floating can then be switched off and
// on again.
TEST_F(DesktopWindowUtilsOnAWidget, InitializeClearsTheTitleAndMakesTheWindowFloat) {
  runTask(utils->initialize());
  EXPECT_TRUE(testing_support::waitUntil(
      [this] { return widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }));
  EXPECT_TRUE(widget->windowTitle().isEmpty());
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->geometry(), QRect(100, 200, 450, 600));

  runTask(utils->setWindowFloating(false));
  EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  runTask(utils->setWindowFloating(true));
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The brightness is kept as the widget's "lorvoAppearance" property, with the text "dark" or
// "light".
TEST_F(DesktopWindowUtilsOnAWidget, BrightnessOverridesTheWindowAppearance) {
  runTask(utils->setBrightness(Brightness::dark));
  EXPECT_EQ(widget->property("lorvoAppearance").toString(), "dark");
  runTask(utils->setBrightness(Brightness::light));
  EXPECT_EQ(widget->property("lorvoAppearance").toString(), "light");
}

TEST(DesktopWindowUtils, InitializeStartsItsFourStepsInOrderAfterTheWindowIsReady) {
  auto window = std::make_shared<platform::SimulatedWindow>();
  std::vector<std::string> failures;
  // The handler collects the failures of steps that run detached, which otherwise would not reach
  // the test.
  runtime::ScopedUncaughtErrorHandler handler(
      [&failures](std::exception_ptr error, const std::string &) {
        failures.push_back(runtime::describeError(error));
      });
  runTask(DesktopWindowUtils(window).initialize());
  // drainEvents lets every started step run before the recorded calls are compared.
  testing_support::drainEvents();
  EXPECT_EQ(window->calls(),
            (std::vector<std::string>{"initialize", "setFullyTransparent", "setFullSizeContentView",
                                      "hideTitle", "setLevel"}));
  EXPECT_EQ(window->level(), WindowLevel::floating);
  EXPECT_TRUE(failures.empty());

  // A failing step is reported and does not keep the later ones from starting.
  auto second = std::make_shared<platform::SimulatedWindow>();
  DesktopWindowUtils utils(second);
  second->failNext("setFullyTransparent", "transparency refused");
  runTask(utils.initialize());
  testing_support::drainEvents();
  // The failure reaches the handler with its message alone, and the level, the hidden title and
  // the full-size content are still set.
  EXPECT_EQ(failures, std::vector<std::string>{"transparency refused"});
  EXPECT_EQ(second->level(), WindowLevel::floating);
  EXPECT_TRUE(second->titleHidden());
  EXPECT_TRUE(second->fullSizeContent());

  // A window that is not ready fails initialize itself, and no step starts.
  auto third = std::make_shared<platform::SimulatedWindow>();
  third->failNext("initialize", "window gone");
  // initialize's own failure is thrown from its task as std::runtime_error.
  EXPECT_THROW(runTask(DesktopWindowUtils(third).initialize()), std::runtime_error);
  testing_support::drainEvents();
  EXPECT_EQ(third->calls(), std::vector<std::string>{"initialize"});
}

// A simulated window answers yes until it is told the desktop cannot be translucent; after that,
// initialize leaves the window opaque.
TEST(DesktopWindowUtils, TranslucencyIsTheWindowServicesAnswer) {
  auto window = std::make_shared<platform::SimulatedWindow>();
  DesktopWindowUtils utils(window);
  EXPECT_TRUE(utils.canBeTranslucent());
  window->setTranslucentDesktop(false);
  EXPECT_FALSE(utils.canBeTranslucent());
  runTask(utils.initialize());
  testing_support::drainEvents();
  EXPECT_FALSE(window->transparent());
  // On a display without a compositor (offscreen) the Qt window answers no.
  QWidget widget;
  QPointer<QWidget> target = &widget;
  DesktopWindowUtils onWidget(
      std::make_shared<platform::QtWindow>([target]() -> QWidget * { return target.data(); }));
  EXPECT_FALSE(onWidget.canBeTranslucent());
}

// A DesktopWindowUtils built without a window looks the service up in the global registry at each
// call, so a service installed after construction is used. Without one, calls throw
// zorpa_utils::StateError. The service is removed at the end so later tests find none installed.
TEST(DesktopWindowUtils, CallsFailWhileNoWindowServiceIsInstalled) {
  engine::ServiceRegistry::global().remove<platform::WindowPlatform>();
  DesktopWindowUtils utils;
  EXPECT_THROW(runTask(utils.setWindowFloating(true)), zorpa_utils::StateError);
  EXPECT_THROW(utils.canBeTranslucent(), zorpa_utils::StateError);
  auto window = std::make_shared<platform::SimulatedWindow>();
  engine::ServiceRegistry::global().install<platform::WindowPlatform>(window);
  runTask(utils.setWindowFloating(true));
  EXPECT_EQ(window->level(), WindowLevel::floating);
  engine::ServiceRegistry::global().remove<platform::WindowPlatform>();
}

// Going from (100,200,450,600) to 320×120 moves the origin by half of each shrink, 65 and 240,
// giving (165,440), and the reverse restores the frame. An equal size leaves a negative origin
// alone, and an odd one-pixel shrink moves the origin by one, from (0,0) to (1,1).
TEST(DesktopWindowUtils, FrameAroundTheSameCentre) {
  struct Case {
    QRect frame;
    QSize size;
    QRect expected;
  };
  const std::vector<Case> cases = {
      {QRect(100, 200, 450, 600), QSize(320, 120), QRect(165, 440, 320, 120)},
      {QRect(165, 440, 320, 120), QSize(450, 600), QRect(100, 200, 450, 600)},
      {QRect(-50, -20, 300, 300), QSize(300, 300), QRect(-50, -20, 300, 300)},
      {QRect(0, 0, 451, 601), QSize(450, 600), QRect(1, 1, 450, 600)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DesktopWindowUtils::frameAroundSameCentre(c.frame, c.size), c.expected)
        << c.frame.x() << "," << c.frame.y() << " " << c.size.width() << "x" << c.size.height();
  }
}

TEST(IOSafeLibraryPath, CreatesTheLibraryFolderWithItsParentsForTheUserAlone) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
  const auto modeOf = [](const QString &path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
  };
  // getIOSafeLibraryPath puts the folder at the root plus "/data/Lorvo" and creates each missing
  // level, all with mode 0700.
  auto paths = std::make_shared<platform::FixedPaths>(root.path() + "/deep/er");
  const QString folder = runTask(lorvo_native_tools::getIOSafeLibraryPath(paths));
  EXPECT_EQ(folder, QDir::cleanPath(root.path() + "/deep/er/data/Lorvo"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  for (const char *level : {"/deep", "/deep/er", "/deep/er/data", "/deep/er/data/Lorvo"}) {
    EXPECT_EQ(modeOf(root.path() + level), 0700u) << level;
  }
  // An existing folder is no error; one an earlier version made for all to read is narrowed.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  EXPECT_EQ(runTask(lorvo_native_tools::getIOSafeLibraryPath(paths)), folder);
  EXPECT_EQ(modeOf(folder), 0700u);
}

// A relative root is refused before anything is made. A regular file where a folder must go makes
// creation fail. Both throw std::runtime_error.
TEST(IOSafeLibraryPath, RefusesARelativeFolderAndOneThatCannotBeMade) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  auto relative = std::make_shared<platform::FixedPaths>(QStringLiteral("relative/root"));
  EXPECT_THROW(runTask(lorvo_native_tools::getIOSafeLibraryPath(relative)), std::runtime_error);
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));

  QFile blocker(root.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto blocked = std::make_shared<platform::FixedPaths>(root.path() + "/file");
  EXPECT_THROW(runTask(lorvo_native_tools::getIOSafeLibraryPath(blocked)), std::runtime_error);
}

} // namespace
