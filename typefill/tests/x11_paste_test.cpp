// A clipboard paste on the real X11 backends: into the line edit of a second process, through
// the application end of "typefill", the engine and the host plug-in.
#include "typefill_native/delivery_platform.h"
#include "typefill_native/typefill_plugin.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "platform/system_log/simulated_system_log.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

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

const std::string kOldClipboard = "alter Inhalt der Zwischenablage";
const std::string kText = "Diktat über X11: Grüße!";

class LineEditHelper {
public:
  bool start() {
    const QString program = qEnvironmentVariable("TYPEFILL_LINE_EDIT_HELPER");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    process_.setProcessEnvironment(environment);
    process_.start(program, {"--clipboard", QString::fromStdString(kOldClipboard)});
    if (!process_.waitForStarted(10000)) {
      return false;
    }
    const std::string ready = readLine();
    if (ready.rfind("ready ", 0) != 0) {
      return false;
    }
    window_ = std::stoull(ready.substr(6));
    return true;
  }

  ~LineEditHelper() {
    if (process_.state() != QProcess::NotRunning) {
      process_.closeWriteChannel();
      // The event loop runs meanwhile, in case the helper still asks for our clipboard.
      testing_support::waitUntil([&] { return process_.state() == QProcess::NotRunning; });
      if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
      }
    }
  }

  unsigned long long window() const { return window_; }

  // What the helper sees: its field and the clipboard. Runs this process's event loop meanwhile,
  // so that it can serve the clipboard it owns.
  std::pair<std::string, std::string> report() {
    process_.write("report\n");
    const std::string text = readLine();
    const std::string clipboard = readLine();
    return {text, clipboard};
  }

private:
  std::string readLine() {
    testing_support::waitUntil([&] { return process_.canReadLine(); }, std::chrono::seconds(15));
    return process_.readLine().trimmed().toStdString();
  }

  QProcess process_;
  unsigned long long window_ = 0;
};

TEST(X11Paste, PastesIntoAnotherProgramsFieldAndPutsTheOldClipboardBack) {
  if (!kUsesTestDisplay) {
    if (std::string(std::getenv("CI") ? std::getenv("CI") : "") == "true") {
      FAIL() << "LORVO_TEST_X11_DISPLAY is not set; run inside tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no X11 test display (LORVO_TEST_X11_DISPLAY)";
  }
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  LineEditHelper helper;
  ASSERT_TRUE(helper.start()) << "the line edit helper did not become ready";
  // The field asked for the focus; make sure the X server gives it the keyboard.
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetInputFocus(display, Window(helper.window()), RevertToParent, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);

  auto platform = typefill::DeliveryPlatform::forBackend(platform::BackendKind::Linux);
  auto log = std::make_shared<platform::SimulatedSystemLog>();
  platform->log = log;
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  typefill::TypefillPlugin::registerWith(engine.registrarForPlugin("TypefillPlugin"), platform);

  engine::MethodChannel channel("typefill", engine.appMessenger());
  const engine::Value answer = testing_support::runTask(
      channel.call("pasteIntoCursorViaClipboard", engine::ValueMap{{"text", kText}}));

  EXPECT_EQ(answer, engine::Value(true));
  EXPECT_EQ(log->lines(), std::vector<std::string>{});
  const auto [field, clipboard] = helper.report();
  EXPECT_EQ(field, "text=" + kText);
  EXPECT_EQ(clipboard, "clipboard=" + kOldClipboard);
}

} // namespace
