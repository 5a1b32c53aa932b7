// The Lorvo executable on the test session's X server, on the real platform: the window's
// set-up as the X server sees it, and closing the window the way a window manager does.
#include "platform/x11_display/open_x11_display.h"
#include "support/x11_windows.h"
#include "testing/test_session.h"

#include <gtest/gtest.h>

#include "testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lorvo_test_x11::cardinals;
using lorvo_test_x11::requestClose;
using lorvo_test_x11::windowOfProcess;

// Bits of _MOTIF_WM_HINTS.
constexpr unsigned long kHintsFunctions = 1UL << 0;
constexpr unsigned long kHintsDecorations = 1UL << 1;
constexpr unsigned long kFunctionMinimize = 1UL << 3;
constexpr unsigned long kFunctionMaximize = 1UL << 4;
constexpr unsigned long kFunctionClose = 1UL << 5;
constexpr unsigned long kDecorationMaximize = 1UL << 6;

class HostOnX11 : public ::testing::Test {
protected:
  void SetUp() override {
    const char *name = std::getenv("LORVO_TEST_X11_DISPLAY");
    LORVO_REQUIRE_X11_TEST_DISPLAY(name != nullptr && name[0] != '\0');
    displayName = name;
    display = platform::openX11Display(name);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (lorvo.state() != QProcess::NotRunning) {
      lorvo.kill();
      lorvo.waitForFinished(10000);
    }
    if (display != nullptr) {
      XCloseDisplay(display);
    }
  }

  // Starts Lorvo on the real platform with folders of its own (no other Lorvo counts as
  // running, no user file is touched) and waits for its window. A watcher of the display reads
  // its events meanwhile, while the windows they name still exist.
  Window startLorvo(lorvo_test_x11::TopLevelWatcher *watcher = nullptr,
                    const QProcessEnvironment &extra = {}) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", displayName);
    environment.insert("LORVO_PLATFORM", "linux");
    environment.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("XDG_STATE_HOME", home.path() + "/state");
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    lorvo.setProcessEnvironment(environment);
    lorvo.start(qEnvironmentVariable("LORVO_EXECUTABLE"), {});
    EXPECT_TRUE(lorvo.waitForStarted(10000));
    Window window = None;
    testing_support::waitUntil(
        [&] {
          if (watcher != nullptr) {
            watcher->poll();
          }
          window = windowOfProcess(display, lorvo.processId());
          return window != None || lorvo.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    return window;
  }

  QString displayName;
  Display *display = nullptr;
  QTemporaryDir home;
  QProcess lorvo;
};

TEST_F(HostOnX11, TheWindowIsSetUpAndClosingItEndsTheProgramWithZero) {
  const Window window = startLorvo();
  ASSERT_NE(window, None) << lorvo.readAllStandardError().toStdString();

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(display, window, &hints, &supplied), 0);
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 300);
  // The 120 of the content area, with the menu bar that stands inside the window on top of it.
  EXPECT_GT(hints.min_height, 120);
  EXPECT_LT(hints.min_height, 120 + 40);

  // No zoom (maximise) button or function; close and minimise stay.
  const Atom motifType = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  const auto motif = cardinals(display, window, "_MOTIF_WM_HINTS", motifType);
  ASSERT_GE(motif.size(), 3u);
  if (motif[0] & kHintsFunctions) {
    EXPECT_EQ(motif[1] & kFunctionMaximize, 0u);
    EXPECT_NE(motif[1] & kFunctionClose, 0u);
    EXPECT_NE(motif[1] & kFunctionMinimize, 0u);
  }
  ASSERT_TRUE(motif[0] & kHintsDecorations);
  EXPECT_EQ(motif[2] & kDecorationMaximize, 0u);

  // The floating level: kept above other windows.
  const auto state = cardinals(display, window, "_NET_WM_STATE", XA_ATOM);
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  EXPECT_NE(std::find(state.begin(), state.end(), above), state.end());

  // The test session's bus has no screen saver: said in one line, once the bus has answered
  // (which on a busy machine can come after the window is up).
  const std::string noScreenSaver = "Idle sleep is not inhibited: no org.freedesktop.ScreenSaver "
                                    "service answers on the session bus";
  std::string errors;
  EXPECT_TRUE(testing_support::waitUntil(
      [&] {
        errors += lorvo.readAllStandardError().toStdString();
        return errors.find(noScreenSaver) != std::string::npos ||
               lorvo.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60)));
  EXPECT_NE(errors.find(noScreenSaver), std::string::npos) << errors;

  // Close it as a window manager's close button does.
  requestClose(display, window);

  ASSERT_TRUE(lorvo.waitForFinished(60000)) << "Lorvo did not end when its window was closed";
  errors += lorvo.readAllStandardError().toStdString();
  EXPECT_EQ(lorvo.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(lorvo.exitCode(), 0) << errors;
}

// The window is mapped once. The stored settings (by default not floating) change the level the
// window was shown with; that change reaches the shown window as a state request to the window
// manager, not by unmapping the window (or making another) and mapping it again.
TEST_F(HostOnX11, TheWindowIsMappedOnceAndItsLevelChangesInPlace) {
  lorvo_test_x11::TopLevelWatcher watcher(display);
  const Window window = startLorvo(&watcher);
  ASSERT_NE(window, None) << lorvo.readAllStandardError().toStdString();
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  auto levelCleared = [&] {
    const auto &requests = watcher.stateRequests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto &request) {
      return request.window == window && request.action == 0 &&
             std::find(request.states.begin(), request.states.end(), above) != request.states.end();
    });
  };
  testing_support::waitUntil(
      [&] {
        watcher.poll();
        return levelCleared() || watcher.mapsOf(lorvo.processId()).size() > 1 ||
               !watcher.unmapsOf(lorvo.processId()).empty() ||
               lorvo.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  // The events come in the order of Lorvo's requests: an unmap before the state request (a
  // window hidden to be changed) has been read by now.
  const auto maps = watcher.mapsOf(lorvo.processId());
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.size(), 1u) << "the window was mapped again";
  EXPECT_TRUE(watcher.unmapsOf(lorvo.processId()).empty()) << "the window was unmapped";
  EXPECT_EQ(maps.front().window, window);
  EXPECT_TRUE(levelCleared()) << "the window did not leave the floating level";
  EXPECT_EQ(lorvo.state(), QProcess::Running) << lorvo.readAllStandardError().toStdString();
}

// A clear window background only where a compositor runs: then the window has a visual with
// an alpha channel (depth 32). A compositor is the owner of _NET_WM_CM_S<screen>.
TEST_F(HostOnX11, TheWindowIsTranslucentOnlyWhereACompositorRuns) {
  for (bool compositor : {false, true}) {
    SCOPED_TRACE(compositor);
    Window owner = None;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.c_str(), False);
    if (compositor) {
      owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
      XSetSelectionOwner(display, atom, owner, CurrentTime);
      XSync(display, False);
      ASSERT_EQ(XGetSelectionOwner(display, atom), owner);
    } else {
      ASSERT_EQ(XGetSelectionOwner(display, atom), static_cast<Window>(None));
    }
    const Window window = startLorvo();
    ASSERT_NE(window, None) << lorvo.readAllStandardError().toStdString();
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    if (compositor) {
      EXPECT_EQ(attributes.depth, 32);
    } else {
      EXPECT_NE(attributes.depth, 32);
    }
    lorvo.terminate();
    ASSERT_TRUE(lorvo.waitForFinished(60000));
    if (owner != None) {
      XDestroyWindow(display, owner);
      XSync(display, False);
    }
  }
}

// What a start loads before its window shows, as the dynamic loader reports it: none of the
// libraries that only a later step (or nothing at all) of Lorvo uses. Each one costs start-up
// time; these were loaded once and are easily pulled in again.
TEST_F(HostOnX11, AStartLoadsNoLibraryThatItsWindowDoesNotUse) {
  QProcessEnvironment loaderLog;
  loaderLog.insert("LD_DEBUG", "files");
  loaderLog.insert("LD_DEBUG_OUTPUT", home.path() + "/loader");
  const Window window = startLorvo(nullptr, loaderLog);
  ASSERT_NE(window, None) << lorvo.readAllStandardError().toStdString();
  QFile log(home.path() + QStringLiteral("/loader.%1").arg(lorvo.processId()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  std::vector<std::string> loaded;
  for (const QByteArray &line : log.readAll().split('\n')) {
    // "   1234:     file=/usr/lib/.../libqgif.so [0];  dynamically loaded by ..."
    const int at = line.indexOf("file=");
    if (at >= 0) {
      loaded.push_back(line.mid(at + 5, line.indexOf(' ', at) - at - 5).toStdString());
    }
  }
  ASSERT_FALSE(loaded.empty());
  // Qt's image plug-ins other than the vector one (the logo) and their codecs: asking the style
  // for a standard icon from a PNG file loads every plug-in.
  const std::vector<std::string> unused = {"imageformats/libqgif.so", "imageformats/libqico.so",
                                           "imageformats/libqjpeg.so", "libjpeg.so"};
  for (const std::string &name : loaded) {
    for (const std::string &part : unused) {
      EXPECT_EQ(name.find(part), std::string::npos) << name << " was loaded at the start";
    }
  }
}

} // namespace
