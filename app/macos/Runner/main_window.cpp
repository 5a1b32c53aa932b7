#include "main_window.h"

#include "generated_plugin_registrant.h"

#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent) {
  setObjectName("mainWindow");
  // No title text and no zoom button; close and minimise stay. The window floats above others.
  setWindowTitle(QString());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kInitialWidth, kInitialHeight);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  viewController_ = new engine::ViewController(this);
  layout->addWidget(viewController_);

  // The window keeps its own frame rather than taking the size of the controller's view.
  resize(kInitialWidth, kInitialHeight);

  registerGeneratedPlugins(*viewController_);
}

void MainWindow::bringToFront() {
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}
