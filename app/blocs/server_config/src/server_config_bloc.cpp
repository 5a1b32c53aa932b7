/*
 * Loads the stored backend choice once at construction and publishes either it or the built-in
 * choice. updateSettings checks a custom address, writes the JSON, and only then publishes. The
 * updatedLocally_ flag stops a slower initial read from overwriting a choice made meanwhile. The
 * alive flag makes either task drop its result once the bloc is gone.
 */
#include "blocs/server_config/server_config_bloc.h"

#include "lorvo_server/server_config.h"
#include "runtime/tasks.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcServerConfig, "lorvo.server_config")

namespace {

// The built-in choice has no custom address.
lorvo_server::ServerConfigSettings builtInChoice() {
  return lorvo_server::ServerConfigSettings{lorvo_server::ServerConfig::kBuiltInKey, std::nullopt};
}

} // namespace

ServerConfigBloc::ServerConfigBloc(std::shared_ptr<zorpa_utils::KeyValueStore> store)
    : store(std::move(store)) {
  runtime::fireAndForget(loadStoredSettings(), "reading the stored server choice");
}

ServerConfigBloc::~ServerConfigBloc() {
  *alive_ = false;
}

QCoro::Task<> ServerConfigBloc::loadStoredSettings() {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<zorpa_utils::KeyValueStore> keptStore = store;
  QCoro::Task<std::optional<std::string>> reading = keptStore->getString(kStoreKey);
  const std::optional<std::string> stored = co_await std::move(reading);
  if (!*alive || updatedLocally_) {
    // A choice made while the read was running is newer than the stored one.
    co_return;
  }
  if (!stored) {
    publishLoaded(builtInChoice());
    co_return;
  }
  try {
    // A text that is not valid settings JSON falls back to the built-in choice, so a read that
    // succeeds always publishes something.
    publishLoaded(lorvo_server::ServerConfigSettings::fromJsonString(*stored));
  } catch (const std::exception &) {
    publishLoaded(builtInChoice());
  }
}

void ServerConfigBloc::publishLoaded(lorvo_server::ServerConfigSettings loaded) {
  qCInfo(lcServerConfig).noquote()
      << QString::fromStdString("Inserted ServerConfigSettings: " + loaded.toString());
  settings.add(std::move(loaded));
}

QCoro::Task<> ServerConfigBloc::updateSettings(lorvo_server::ServerConfigSettings chosen) {
  // A missing or empty custom address skips the check.
  if (chosen.customApiUrl && !chosen.customApiUrl->empty() &&
      !lorvo_server::isAcceptableBackendUrl(*chosen.customApiUrl)) {
    throw std::invalid_argument(
        "a custom backend address must be an absolute https address (http only for loopback)");
  }
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<zorpa_utils::KeyValueStore> keptStore = store;
  QCoro::Task<> writing = keptStore->setString(kStoreKey, chosen.toJsonString());
  co_await std::move(writing);
  if (!*alive) {
    co_return;
  }
  // The flag is set only after a successful write, so a failed update leaves a pending load free
  // to publish the stored choice.
  updatedLocally_ = true;
  settings.add(std::move(chosen));
}

} // namespace lorvo_app
