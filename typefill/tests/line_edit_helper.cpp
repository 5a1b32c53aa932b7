// A program in front for the X11 test: one line edit with the keyboard focus. It puts the text
// of --clipboard on the clipboard, prints "ready <window id>" once the field has the focus, and
// for each line "report" on standard input prints "text=<field>" and "clipboard=<clipboard>".
// The end of its input prints "text=<field>" and ends it.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void printText(const QLineEdit &edit) {
  std::printf("text=%s\n", edit.text().toUtf8().constData());
  std::fflush(stdout);
}

// Reading the clipboard asks its owner, which may be the test process: only on request.
void report(const QLineEdit &edit) {
  printText(edit);
  std::printf("clipboard=%s\n", QGuiApplication::clipboard()->text().toUtf8().constData());
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qsizetype at = args.indexOf("--clipboard");
  if (at >= 0 && at + 1 < args.size()) {
    QGuiApplication::clipboard()->setText(args[at + 1]);
  }

  QLineEdit edit;
  edit.setObjectName("field");
  edit.resize(400, 40);
  edit.show();
  // No window manager runs on the test display: the window asks for the focus itself.
  edit.activateWindow();
  edit.setFocus();

  QTimer readiness;
  QObject::connect(&readiness, &QTimer::timeout, [&] {
    if (edit.hasFocus() && edit.isActiveWindow()) {
      readiness.stop();
      std::printf("ready %llu\n", static_cast<unsigned long long>(edit.winId()));
      std::fflush(stdout);
    } else {
      edit.activateWindow();
    }
  });
  readiness.start(20);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      printText(edit);
      app.quit();
      return;
    }
    pending.append(buffer, std::size_t(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line == "report") {
        report(edit);
      }
    }
  });
  return app.exec();
}
