#pragma once

#include "engine/method_channel.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <memory>

class IdleSleepInhibitor;
class MainWindow;

// What Lorvo does once its window is up: the menu item "Check for Updates…" that calls the
// application library over "auto_updater_menu", and the inhibition of idle sleep for the run.
// Closing the last window ends the program (main sets that up). Main thread.
class AppDelegate : public QObject {
  Q_OBJECT
public:
  static constexpr const char *kUpdaterChannel = "auto_updater_menu";
  // The item's title ends in U+2026 (horizontal ellipsis).
  static constexpr const char *kCheckForUpdatesTitle = "Check for Updates\u2026";

  struct Options {
    // Where the idle-sleep inhibition is asked for; none when `inhibitIdleSleep` is false (the
    // simulated platform leaves the real desktop alone).
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool inhibitIdleSleep = true;
    std::function<void(const QString &)> log;
  };

  explicit AppDelegate(Options options, QObject *parent = nullptr);
  ~AppDelegate() override;

  // Launch steps, in order: with a first window that hosts the engine, the updater channel on
  // its engine and, when the window has an application menu, "Check for Updates…" as that
  // menu's second item; then, whatever happened before, the idle-sleep inhibition. Once.
  void applicationDidFinishLaunching(MainWindow *firstWindow);

  // The item's action: sends "checkForUpdates" without arguments and without waiting for a
  // reply; does nothing without the channel.
  void checkForUpdatesMenu();

  bool hasUpdaterChannel() const { return updaterChannel_ != nullptr; }
  IdleSleepInhibitor *idleSleepInhibitor() const { return inhibitor_; }

private:
  Options options_;
  // The engine that the channel is bound to; the channel is not used once it is gone.
  QPointer<QObject> engineOwner_;
  std::unique_ptr<engine::MethodChannel> updaterChannel_;
  IdleSleepInhibitor *inhibitor_ = nullptr;
  bool launched_ = false;
};
