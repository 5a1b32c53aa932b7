// A clipboard-history program for the X11 tests: like the ones desktops ship, it reads the text
// of every new clipboard owner at once. It prints "ready" when it watches, and for each read
// "read <n>" with the number of reads so far (never the text). With --copy-over <text> it copies
// that text itself when its input gives it the line "copy", and prints "copied": another
// program's copy, made at the moment a test chooses (while a paste waits). The end of its input
// ends it.
#include "fresh_timestamp.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

#include <unistd.h>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qsizetype at = args.indexOf("--copy-over");
  const QString copyOver = at >= 0 && at + 1 < args.size()
                               ? QString::fromUtf8(QByteArray::fromBase64(args[at + 1].toUtf8()))
                               : QString();
  QWidget timeWindow; // never shown; its property changes bring the server's time
  QClipboard *clipboard = QGuiApplication::clipboard();
  int reads = 0;
  QObject::connect(clipboard, &QClipboard::dataChanged, [&] {
    if (clipboard->ownsClipboard()) {
      return;
    }
    // The read itself, a request to the new owner, is what such a program does.
    if (const QMimeData *mime = clipboard->mimeData(); mime != nullptr) {
      static_cast<void>(mime->text());
    }
    std::printf("read %d\n", ++reads);
    std::fflush(stdout);
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      app.quit();
      return;
    }
    if (!copyOver.isEmpty() && QByteArray(buffer, got).contains("copy")) {
      helpers::adoptServerTime(timeWindow);
      clipboard->setText(copyOver);
      std::printf(clipboard->ownsClipboard() ? "copied\n" : "copy refused\n");
      std::fflush(stdout);
    }
  });
  // Ready once the X server has our request to hear of every new owner: a round trip after it.
  xcb_connection_t *connection =
      qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
