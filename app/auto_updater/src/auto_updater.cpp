/*
 * Builds the update feed address from the download host and drives the update service's start-up.
 * initAutoUpdater wraps initialise, which finds the service, sets the feed, starts a background
 * check and sets the hourly schedule, and only then opens the menu channel. The menu handler and
 * runManualCheck share the service through copied shared_ptrs, so the service stays alive while a
 * manual check runs. The free initAutoUpdater first looks up the message bus and returns nullptr
 * when there is none.
 */
#include "auto_updater/auto_updater.h"

#include "engine/service_registry.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include <QLoggingCategory>

#include <exception>
#include <stdexcept>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcAutoUpdater, "lorvo.auto_updater")

namespace {

// Runs detached from the menu handler. The result is answered with success (null) whether or not
// the check threw, so the caller on the menu channel is never left waiting.
QCoro::Task<> runManualCheck(std::shared_ptr<platform::UpdaterPlatform> updater,
                             std::unique_ptr<engine::MethodResult> result) {
  try {
    QCoro::Task<> checking = updater->checkForUpdates();
    co_await std::move(checking);
  } catch (const std::exception &error) {
    qCWarning(lcAutoUpdater).noquote()
        << QStringLiteral("Manual update check failed: %1").arg(error.what());
  }
  result->success();
}

} // namespace

QString defaultUpdateHost() {
  const QString fromEnvironment = qEnvironmentVariable("LORVO_UPDATE_HOST");
  if (!fromEnvironment.isEmpty()) {
    return fromEnvironment;
  }
  return QStringLiteral(LORVO_DEFAULT_UPDATE_HOST);
}

QUrl updateFeedUrl(const QString &host) {
  QString base = host;
  while (base.endsWith('/')) {
    base.chop(1);
  }
  return QUrl(base + kUpdateFeedPath, QUrl::StrictMode);
}

AutoUpdater::AutoUpdater(std::shared_ptr<platform::UpdaterPlatform> updater,
                         engine::BinaryMessenger &messenger, QString downloadHost)
    : updater_(std::move(updater)), messenger_(messenger), downloadHost_(std::move(downloadHost)) {}

QCoro::Task<> AutoUpdater::initAutoUpdater() {
  try {
    QCoro::Task<> initialising = initialise();
    co_await std::move(initialising);
  } catch (const std::exception &error) {
    qCWarning(lcAutoUpdater).noquote()
        << QStringLiteral("AutoUpdater initialization failed: %1").arg(error.what());
  }
}

QCoro::Task<> AutoUpdater::initialise() {
  if (!updater_) {
    updater_ = engine::ServiceRegistry::global().find<platform::UpdaterPlatform>();
  }
  if (!updater_) {
    throw zorpa_utils::StateError("no update service is installed");
  }
  std::shared_ptr<platform::UpdaterPlatform> updater = updater_;
  QCoro::Task<> settingFeed = updater->setFeedUrl(updateFeedUrl(downloadHost_));
  co_await std::move(settingFeed);
  QCoro::Task<> checking = updater->checkForUpdatesInBackground();
  co_await std::move(checking);
  QCoro::Task<> scheduling = updater->setScheduledCheckInterval(kUpdateCheckInterval);
  co_await std::move(scheduling);
  // Installed last: if any earlier step throws, menuChannel_ stays null and isMenuHandlerInstalled
  // reports false.
  installMenuHandler();
}

void AutoUpdater::installMenuHandler() {
  menuChannel_ = std::make_unique<engine::MethodChannel>(kAutoUpdaterMenuChannel, messenger_);
  std::shared_ptr<platform::UpdaterPlatform> updater = updater_;
  menuChannel_->setMethodCallHandler(
      [updater](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        // Methods other than checkForUpdates are answered with null and start nothing.
        if (call.method != "checkForUpdates") {
          result->success();
          return;
        }
        runtime::fireAndForget(runManualCheck(updater, std::move(result)),
                                   "checking for updates from the menu");
      });
}

QCoro::Task<std::unique_ptr<AutoUpdater>> initAutoUpdater() {
  auto messenger = engine::ServiceRegistry::global().find<engine::BinaryMessenger>();
  if (!messenger) {
    qCWarning(lcAutoUpdater).noquote()
        << "AutoUpdater initialization failed: no message bus is installed";
    std::unique_ptr<AutoUpdater> none;
    co_return none;
  }
  auto updater = std::make_unique<AutoUpdater>(nullptr, *messenger);
  QCoro::Task<> initialising = updater->initAutoUpdater();
  co_await std::move(initialising);
  co_return updater;
}

} // namespace lorvo_app
