#pragma once

#include "lorvo_server/server_config_settings.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"
#include "zorpa_utils/key_value_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace lorvo_app {

// The user's choice of backend instance, stored on the machine under "server_config". Null
// until the stored choice has been read; nothing stored, or a stored text that is not a valid
// choice, gives the built-in instance. Every publication makes start-up build a new server core.
// Main thread.
class ServerConfigBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(ServerConfigBloc)

  static constexpr const char *kStorePrefix = "lorvo_app_server_config_v1";
  static constexpr const char *kStoreKey = "server_config";

  // Starts reading the stored choice at once (a failed read goes to the uncaught-error handler
  // and leaves the holder null).
  explicit ServerConfigBloc(std::shared_ptr<zorpa_utils::KeyValueStore> store);
  ~ServerConfigBloc() override;

  // Stores `settings`, then publishes them. A custom address that is not an absolute https
  // address (http only for loopback hosts) is refused with std::invalid_argument; a failed write
  // fails the call; in both cases nothing is published.
  QCoro::Task<> updateSettings(lorvo_server::ServerConfigSettings settings);

  const std::shared_ptr<zorpa_utils::KeyValueStore> store;
  zorpa_utils::DataSubject<std::optional<lorvo_server::ServerConfigSettings>> settings{
      std::nullopt};

private:
  QCoro::Task<> loadStoredSettings();
  void publishLoaded(lorvo_server::ServerConfigSettings loaded);

  bool updatedLocally_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace lorvo_app
