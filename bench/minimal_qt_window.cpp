// The reference of the start-up and idle-memory benchmarks: a Qt Widgets program that does
// nothing but show a 450x600 window, as Lorvo's is at start. Prints "painted" once the window's
// first frame is drawn; runs until closed.
#include "first_paint_report.h"

#include <QApplication>
#include <QWidget>

namespace {

class Window : public QWidget {
protected:
  void paintEvent(QPaintEvent *) override { report_.paintedOnce(); }

private:
  FirstPaintReport report_;
};

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  Window window;
  window.resize(450, 600);
  window.show();
  return app.exec();
}
