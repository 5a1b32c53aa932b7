/*
 * Builds the server core. It chooses the server config and moves a stored auth session from the
 * legacy preferences store into the secure store. It then creates the auth component on the secure
 * store and the backend component on top of the auth component. The migration is awaited before
 * the auth component exists, so that component reads the moved session.
 */
#include "cores/server_core.h"

#include "zorpa_auth/auth_session_store.h"
#include "zorpa_utils/secure_key_value_store.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include <QLoggingCategory>
#include <QString>

namespace lorvo_app {

// The logging category used for the migration message below.
Q_LOGGING_CATEGORY(lcCores, "lorvo.cores")

std::vector<zorpa_utils::AnyBlocDefiner> ServerCore::blocDefiners() const {
  return {zorpa_utils::BlocDefiner<lorvo_server::LorvoBackendBloc>(backendBloc),
          zorpa_utils::BlocDefiner<zorpa_auth::ZorpaAuthBloc>(authBloc)};
}

lorvo_server::ServerConfig
serverConfigFor(const std::optional<lorvo_server::ServerConfigSettings> &settings) {
  // The built-in config is used when settings are absent or yield no config.
  if (settings) {
    if (auto config = settings->serverConfig())
      return *config;
  }
  return lorvo_server::ServerConfig::builtIn();
}

QCoro::Task<> migrateAuthSession(zorpa_utils::KeyValueStore &secureStore,
                                 zorpa_utils::KeyValueStore &legacyPreferencesStore) {
  const std::string key = zorpa_auth::AuthSessionStore::kKey;
  const auto inSecureStore = co_await secureStore.getString(key);
  if (inSecureStore) {
    // The keychain holds the session: a copy an older version left in the preferences would
    // keep the token in clear, so it goes, unread.
    co_await legacyPreferencesStore.removeValue(key);
    co_return;
  }
  const auto inLegacyStore = co_await legacyPreferencesStore.getString(key);
  // With the session in neither store, there is nothing to move.
  if (!inLegacyStore)
    co_return;
  qCInfo(lcCores).noquote() << "Migrating auth session to secure storage";
  const auto value = co_await legacyPreferencesStore.getString(key);
  if (!value)
    co_return;
  // The session is written to the secure store before it is removed from the preferences, so a
  // failure between the two steps leaves it in at least one store.
  co_await secureStore.setString(key, *value);
  co_await legacyPreferencesStore.removeValue(key);
}

QCoro::Task<std::shared_ptr<ServerCore>>
buildServerCore(std::optional<lorvo_server::ServerConfigSettings> settings,
                ServerCoreServices services) {
  const lorvo_server::ServerConfig config = serverConfigFor(settings);

  // Injected stores replace the keychain and preferences; both default stores use
  // kCredentialsStorePrefix.
  std::shared_ptr<zorpa_utils::KeyValueStore> secureStore =
      services.secureStore
          ? services.secureStore
          : std::make_shared<zorpa_utils::SecureKeyValueStore>(kCredentialsStorePrefix);

  // The migration runs before the authentication component reads the stored session, so that a
  // moved session signs the user in at this start already.
  std::shared_ptr<zorpa_utils::KeyValueStore> preferencesStore =
      services.legacyPreferencesStore
          ? services.legacyPreferencesStore
          : std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(kCredentialsStorePrefix);
  co_await migrateAuthSession(*secureStore, *preferencesStore);

  auto core = std::make_shared<ServerCore>();
  core->authBloc =
      zorpa_auth::ZorpaAuthBloc::create(config.authApiUrl(), secureStore, services.httpOptions);

  // The backend is created from the auth component, so the auth component must come first.
  core->backendBloc =
      lorvo_server::LorvoBackendBloc::create(core->authBloc, config, services.httpOptions);
  co_return core;
}

} // namespace lorvo_app
