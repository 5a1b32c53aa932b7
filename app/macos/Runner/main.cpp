// Lorvo: opens the main window, which starts the engine and the application library, and runs
// the event loop until the window is closed. One Lorvo runs per user: a second start brings the
// first one's window to the front and ends before it opens anything. The first narrows Lorvo's
// folders to the user before anything reads or writes them.
#include "app_delegate.h"
#include "font_configuration_warm_up.h"
#include "host_style.h"
#include "main_window.h"
#include "platform_notice.h"
#include "single_instance.h"

#include "engine/service_registry.h"
#include "platform/backend_choice/backend_choice.h"
#include "platform/paths/private_files.h"
#include "runtime/log_lines.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The platform services live in the engine's registry, a static of the engine library that
// would otherwise be destroyed only after `main` returns, when the application object is gone;
// some services hold Qt objects (the clipboard's window) that must end before it. Declared right
// after the application object, so it runs after the window and before the application ends.
struct PlatformServicesEndBeforeTheApplication {
  ~PlatformServicesEndBeforeTheApplication() { engine::ServiceRegistry::global().clear(); }
};

std::optional<std::string_view> environment(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  // Before anything logs; the application library loaded later logs through it too.
  runtime::installLogLineHandler();
  std::jthread fontConfiguration = readFontConfigurationMeanwhile();
  QApplication app(argc, argv);
  // Done by now in practice (the application object takes longer); joined before anything can
  // end the process, such as the help text.
  if (fontConfiguration.joinable()) {
    fontConfiguration.join();
  }
  PlatformServicesEndBeforeTheApplication servicesEnd;
  QApplication::setApplicationName("Lorvo");
  QApplication::setQuitOnLastWindowClosed(true);
  QApplication::setStyle(new HostStyle);

  QCommandLineParser parser;
  parser.addHelpOption();
  // A start check for scripts and tests: close the window as soon as the application library
  // has mounted its root, and exit with 0 only if it did.
  QCommandLineOption smokeTest("smoke-test", "Close the window once the application has started.");
  parser.addOption(smokeTest);
  parser.process(app);

  SingleInstance instance(SingleInstance::defaultFolder());
  if (instance.role() == SingleInstance::Role::Second) {
    if (instance.askFirstToRaise()) {
      std::fprintf(stderr, "Lorvo is already running; its window was brought to the front.\n");
    } else {
      std::fprintf(stderr, "Lorvo is already running (its window could not be raised: %s).\n",
                   qPrintable(instance.problem()));
    }
    return parser.isSet(smokeTest) ? 1 : 0;
  }
  if (instance.role() == SingleInstance::Role::Refused) {
    std::fprintf(stderr,
                 "Lorvo did not start: it cannot tell whether another Lorvo is running, because "
                 "%s. Remove it and start Lorvo again.\n",
                 qPrintable(instance.problem()));
    return 1;
  }
  if (!instance.problem().isEmpty()) {
    std::fprintf(stderr, "Lorvo: cannot make sure that only one Lorvo runs: %s\n",
                 qPrintable(instance.problem()));
  }
  // Earlier versions left their folders and files (dictations, database, crash reports)
  // readable by every user of the machine.
  for (const std::string &problem : platform::narrowApplicationFolders()) {
    std::fprintf(stderr, "Lorvo: %s\n", problem.c_str());
  }
  if (auto notice =
          simulatedPlatformNotice(environment("LORVO_PLATFORM"), environment("DISPLAY"))) {
    std::fprintf(stderr, "%s\n", notice->c_str());
  }

  MainWindow window;
  QObject::connect(&instance, &SingleInstance::raiseRequested, &window, &MainWindow::bringToFront);
  bool started = false;
  QObject::connect(window.viewController(), &engine::ViewController::appStarted, &window, [&] {
    started = true;
    if (parser.isSet(smokeTest)) {
      QTimer::singleShot(0, &window, &QWidget::close);
    }
  });
  QObject::connect(window.viewController(), &engine::ViewController::appLoadFailed, &window,
                   [&](const QString &reason) {
                     std::fprintf(stderr, "Lorvo: the application library did not start: %s\n",
                                  qPrintable(reason));
                     if (parser.isSet(smokeTest)) {
                       QTimer::singleShot(0, &window, &QWidget::close);
                     }
                   });
  window.show();
  // The simulated platform leaves the real desktop's idle sleep alone.
  AppDelegate delegate({QDBusConnection::sessionBus(),
                        platform::chosenBackend() == platform::BackendKind::Linux,
                        {}});
  delegate.applicationDidFinishLaunching(&window);
  const int code = QApplication::exec();
  if (parser.isSet(smokeTest)) {
    return started ? 0 : 1;
  }
  return code;
}
