#include "main_window.h"

#include "generated_plugin_registrant.h"

#include "platform/package_info/build_package_info.h"
#include "platform/window/qt_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent) {
  setObjectName("mainWindow");
  // No title text and no zoom button; close and minimise stay. The window floats above others.
  setWindowTitle(QString());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
  // A clear background shows the desktop only where a compositor runs (elsewhere X11 shows
  // black); it must be chosen before the native window exists, which picks its visual then.
  if (platform::QtWindow::desktopHasCompositor()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildMenuBar();
  layout->setMenuBar(menuBar_);
  viewController_ = new engine::ViewController(this);
  layout->addWidget(viewController_);

  // The window keeps its own frame rather than taking the size of the controller's view. The
  // sizes are the content's; the window's own frame service measures the same way.
  const int bar = inWindowMenuBarHeight();
  setMinimumSize(kMinimumWidth, kMinimumHeight + bar);
  resize(kInitialWidth, kInitialHeight + bar);

  registerGeneratedPlugins(*viewController_);
}

void MainWindow::buildMenuBar() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName("mainMenuBar");
  QMenu *applicationMenu = menuBar_->addMenu(QStringLiteral("Lorvo"));
  applicationMenu->setObjectName("applicationMenu");
  QAction *about = applicationMenu->addAction(QStringLiteral("About Lorvo"));
  about->setObjectName("aboutMenuItem");
  connect(about, &QAction::triggered, this, &MainWindow::showAbout);
  applicationMenu->addSeparator();
  // Ctrl+Q, as every Linux desktop quits (the platform's standard key is empty without a desktop
  // theme).
  const QKeySequence quitKeys(Qt::CTRL | Qt::Key_Q);
  // The menu is English, and so is the key it shows: Qt would write the key through the
  // translations loaded for the German dialogs ("Strg+Q"). A text after a tab is what a menu
  // shows as the item's key; the shortcut itself still works as set.
  QAction *quit = applicationMenu->addAction(QStringLiteral("Quit Lorvo\t") +
                                             quitKeys.toString(QKeySequence::PortableText));
  quit->setObjectName("quitMenuItem");
  quit->setShortcut(quitKeys);
  // Closing the last window ends the program the usual way (exit code 0).
  connect(quit, &QAction::triggered, this, &QWidget::close);
}

int MainWindow::inWindowMenuBarHeight() const {
  return menuBar_ == nullptr || menuBar_->isNativeMenuBar() ? 0 : menuBar_->sizeHint().height();
}

void MainWindow::showAbout() {
  const platform::PackageInfo info = platform::BuildPackageInfo::ofThisBuild();
  // Not modal: no nested event loop, and the window goes on working meanwhile.
  auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Lorvo"),
                              QStringLiteral("Lorvo %1 (%2)").arg(info.version, info.buildNumber),
                              QMessageBox::Ok, this);
  box->setObjectName("aboutBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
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
