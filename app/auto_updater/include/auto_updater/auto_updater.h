#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "platform/updater/updater_platform.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace lorvo_app {

inline constexpr const char *kUpdateFeedPath = "/releases/appcast/appcast-macos.xml";
inline constexpr const char *kAutoUpdaterMenuChannel = "auto_updater_menu";
inline constexpr std::chrono::seconds kUpdateCheckInterval{3600};

// The download host of the update feed: LORVO_UPDATE_HOST when set, else the build setting
// LORVO_DEFAULT_UPDATE_HOST. The update service refuses a feed that is not https (http only on
// loopback hosts).
QString defaultUpdateHost();
// `host` followed by the feed's path.
QUrl updateFeedUrl(const QString &host);

// Sets up the update service at start-up and answers the update menu of the host. Main thread.
class AutoUpdater {
public:
  // `updater` nullptr: the update service of the engine's service registry. `messenger`: the
  // application end of the message bus.
  AutoUpdater(std::shared_ptr<platform::UpdaterPlatform> updater,
              engine::BinaryMessenger &messenger, QString downloadHost = defaultUpdateHost());

  // Sets the feed, starts a background check, sets the hourly schedule and installs the
  // handler of "auto_updater_menu", each awaited in this order. A failure prints
  // "AutoUpdater initialization failed: <error>" and leaves out the later steps; it is never
  // raised.
  QCoro::Task<> initAutoUpdater();

  bool isMenuHandlerInstalled() const { return menuChannel_ != nullptr; }

private:
  QCoro::Task<> initialise();
  void installMenuHandler();

  std::shared_ptr<platform::UpdaterPlatform> updater_;
  engine::BinaryMessenger &messenger_;
  QString downloadHost_;
  std::unique_ptr<engine::MethodChannel> menuChannel_;
};

// Start-up's call: an AutoUpdater on the registry's update service and message bus, initialised.
// The caller keeps it while the engine runs (it holds the menu handler) and drops it before the
// engine goes. A missing update service is printed as an initialisation failure and the updater
// comes back without a menu handler; without a message bus the same line is printed and the
// answer is nullptr.
QCoro::Task<std::unique_ptr<AutoUpdater>> initAutoUpdater();

} // namespace lorvo_app
