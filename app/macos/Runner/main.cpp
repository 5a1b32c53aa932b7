// Lorvo: opens the main window, which starts the engine and the application library, and runs
// the event loop until the window is closed.
#include "main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Lorvo");
  QApplication::setQuitOnLastWindowClosed(true);

  QCommandLineParser parser;
  parser.addHelpOption();
  // A start check for scripts and tests: close the window as soon as the application library
  // has mounted its root, and exit with 0 only if it did.
  QCommandLineOption smokeTest("smoke-test", "Close the window once the application has started.");
  parser.addOption(smokeTest);
  parser.process(app);

  MainWindow window;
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
  const int code = QApplication::exec();
  if (parser.isSet(smokeTest)) {
    return started ? 0 : 1;
  }
  return code;
}
