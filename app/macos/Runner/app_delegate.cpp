/*
 * Carries out AppDelegate's launch steps once: it binds the updater channel to the first window's
 * engine, adds the update item to the application menu, and starts idle-sleep inhibition when
 * asked. The menu item calls checkForUpdatesMenu, which sends over the channel only while the
 * engine object still exists.
 */
#include "app_delegate.h"

#include "idle_sleep_inhibitor.h"
#include "main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

AppDelegate::AppDelegate(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(MainWindow *firstWindow) {
  if (launched_) {
    return;
  }
  launched_ = true;
  if (firstWindow != nullptr && firstWindow->viewController() != nullptr) {
    engine::ViewController *controller = firstWindow->viewController();
    // The QPointer becomes null when the controller is destroyed, and checkForUpdatesMenu checks
    // for that before it uses the channel.
    engineOwner_ = controller;
    updaterChannel_ = std::make_unique<engine::MethodChannel>(kUpdaterChannel,
                                                              controller->engine().hostMessenger());

    QMenuBar *menuBar = firstWindow->mainMenuBar();
    const QList<QAction *> menus = menuBar != nullptr ? menuBar->actions() : QList<QAction *>();
    QMenu *applicationMenu = menus.isEmpty() ? nullptr : menus.first()->menu();
    if (applicationMenu != nullptr) {
      auto *item = new QAction(QString::fromUtf8(kCheckForUpdatesTitle), applicationMenu);
      item->setObjectName("checkForUpdatesMenuItem");
      item->setShortcut(QKeySequence());
      connect(item, &QAction::triggered, this, &AppDelegate::checkForUpdatesMenu);
      const QList<QAction *> items = applicationMenu->actions();
      // Inserting before the second item makes the new item second; with one item or none, a null
      // target appends it, so it ends up second or first.
      applicationMenu->insertAction(items.size() > 1 ? items[1] : nullptr, item);
    }
  }
  if (options_.inhibitIdleSleep) {
    inhibitor_ = new IdleSleepInhibitor(options_.bus, options_.log, this);
    inhibitor_->start();
  }
}

void AppDelegate::checkForUpdatesMenu() {
  if (!updaterChannel_ || engineOwner_.isNull()) {
    return;
  }
  updaterChannel_->invokeMethod("checkForUpdates", engine::Value());
}
