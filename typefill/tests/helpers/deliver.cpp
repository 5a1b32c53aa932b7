// Delivers one text to the program in front through the X11 backends, as Lorvo does, for
// tools/delivery_matrix.sh: `typefill_deliver_helper <clipboard|typing|clipboardOnly> <base64>`.
// Prints "answer true" or "answer false", then keeps serving the clipboard until its input ends.
#include "x11_delivery_platform.h"

#include "typefill_native/paste_into_cursor.h"
#include "typefill_native/paste_into_cursor_via_clipboard.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <clipboard|typing|clipboardOnly> <base64 text>\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication app(argc, argv);
  const std::string mode = argv[1];
  const std::string text = QByteArray::fromBase64(argv[2]).toStdString();
  const auto platform = typefill_x11::x11DeliveryPlatform();
  bool answer = false;
  if (mode == "clipboard") {
    answer = typefill::PasteIntoCursorViaClipboard::paste(text, *platform);
  } else if (mode == "typing") {
    answer = typefill::PasteIntoCursor::paste(text, *platform);
  } else if (mode == "clipboardOnly") {
    platform->pasteboard->clearContents();
    answer = platform->pasteboard->setString(text);
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  std::printf("answer %s\n", answer ? "true" : "false");
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[64];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      app.quit();
    }
  });
  return app.exec();
}
