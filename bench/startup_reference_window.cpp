// The reference of the start-up benchmark: a minimal Qt Widgets program that shows a 450 by 600
// window, as Lorvo's is at start.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(450, 600);
  window.show();
  return QApplication::exec();
}
