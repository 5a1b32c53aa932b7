#pragma once

#include "engine/view_controller.h"

#include <QPointer>
#include <QWidget>

#include <QMenuBar>

// The one window of Lorvo. It hosts the engine's view controller, which loads the application
// library and shows its root widget; the native plug-ins are registered with the controller.
class MainWindow : public QWidget {
  Q_OBJECT
public:
  explicit MainWindow(QWidget *parent = nullptr);

  engine::ViewController *viewController() const { return viewController_; }

  // The window's menu bar; its first menu is the application menu ("About Lorvo", "Quit
  // Lorvo"; the delegate adds "Check for Updates…" as its second item). Handed to the desktop's
  // global menu where one is offered, else shown at the top of the window.
  QMenuBar *mainMenuBar() const { return menuBar_; }

  // Shows the window in front of the others, restored when it was minimised (another start of
  // Lorvo asks for this).
  void bringToFront();

  // The sizes of the content (the view controller): a menu bar shown inside the window comes
  // on top of them, as the title bar does on a desktop that draws one.
  static constexpr int kInitialWidth = 450;
  static constexpr int kInitialHeight = 600;
  static constexpr int kMinimumWidth = 300;
  static constexpr int kMinimumHeight = 120;

  // The height of the menu bar inside the window; 0 when the desktop's global menu holds it.
  int inWindowMenuBarHeight() const;

private:
  void buildMenuBar();
  void showAbout();

  QPointer<engine::ViewController> viewController_;
  QPointer<QMenuBar> menuBar_;
};
