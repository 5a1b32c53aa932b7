// The program in front for the X11 tests and benchmarks: one plain-text field with the keyboard
// focus (Tab and line breaks go into the text). It prints "ready <window id>" once the field has
// the focus and answers one command per line of standard input; texts travel in base64:
//   report            -> "text=<field>" and "clipboard=<clipboard text>"
//   image             -> "image=<width>x<height> <ARGB of the first pixel>" or "image=none"
//   clear             -> empties the field, "cleared"
//   copy <text>       -> puts the text on the clipboard, "copied"
//   copyimage <w> <h> <ARGB hex>
//                     -> puts an image of that colour on the clipboard, "copied"
// With --announce it prints "length=<n>" at every change of the field. The end of its input
// ends it.
#include "fresh_timestamp.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void print(const QByteArray &line) {
  std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QByteArray encoded(const QString &text) {
  return text.toUtf8().toBase64();
}

void serve(const QList<QByteArray> &words, QPlainTextEdit &field) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  const QByteArray &command = words.value(0);
  if (command == "report") {
    print("text=" + encoded(field.toPlainText()));
    // Reading the clipboard asks its owner, which may be the test process: only on request.
    print("clipboard=" + encoded(clipboard->text()));
  } else if (command == "image") {
    const QImage image = clipboard->image();
    print(image.isNull() ? QByteArray("image=none")
                         : "image=" + QByteArray::number(image.width()) + "x" +
                               QByteArray::number(image.height()) + " " +
                               QByteArray::number(image.pixel(0, 0), 16));
  } else if (command == "clear") {
    field.clear();
    print("cleared");
  } else if (command == "copy") {
    helpers::adoptServerTime(field);
    clipboard->setText(QString::fromUtf8(QByteArray::fromBase64(words.value(1))));
    print(clipboard->ownsClipboard() ? "copied" : "copy refused");
  } else if (command == "copyimage") {
    QImage image(words.value(1).toInt(), words.value(2).toInt(), QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(words.value(3).toUInt(nullptr, 16)));
    helpers::adoptServerTime(field);
    clipboard->setImage(image);
    print(clipboard->ownsClipboard() ? "copied" : "copy refused");
  }
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const bool announce = app.arguments().contains("--announce");

  QPlainTextEdit field;
  field.setObjectName("field");
  field.resize(600, 300);
  // One long line is laid out again at every key; without wrapping that stays cheap.
  field.setLineWrapMode(QPlainTextEdit::NoWrap);
  field.show();
  // No window manager runs on the test display: the window asks for the focus itself.
  field.activateWindow();
  field.setFocus();
  if (announce) {
    QObject::connect(&field, &QPlainTextEdit::textChanged,
                     [&] { print("length=" + QByteArray::number(field.toPlainText().size())); });
  }

  QTimer readiness;
  QObject::connect(&readiness, &QTimer::timeout, [&] {
    if (field.hasFocus() && field.isActiveWindow()) {
      readiness.stop();
      print("ready " + QByteArray::number(static_cast<qulonglong>(field.winId())));
    } else {
      field.activateWindow();
    }
  });
  readiness.start(20);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      app.quit();
      return;
    }
    pending.append(buffer, qsizetype(n));
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      serve(line.split(' '), field);
    }
  });
  return app.exec();
}
