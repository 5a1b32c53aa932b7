#pragma once

#include "lorvo_server/http_client.h"
#include "lorvo_server/server_config.h"
#include "lorvo_server/server_config_settings.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"
#include "zorpa_auth/zorpa_auth_bloc.h"

#include "zorpa_utils/bloc_definer.h"
#include "zorpa_utils/key_value_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace lorvo_app {

// The components bound to one backend instance: the authentication component (session holder,
// stored session, sign-in) and the backend component. Lives until the server choice is
// published again; a newer server core replaces the whole tree below it.
struct ServerCore {
  std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc;

  // A new list at every call, the first outermost: LorvoBackendBloc, ZorpaAuthBloc.
  std::vector<zorpa_utils::AnyBlocDefiner> blocDefiners() const;
};

// What buildServerCore builds on. Every member may stay empty.
struct ServerCoreServices {
  // The keychain store of the session; nullptr: SecureKeyValueStore("lorvo_app_credentials_v1")
  // on the registry's secure storage.
  std::shared_ptr<zorpa_utils::KeyValueStore> secureStore;
  // The preferences store an older version kept the session in; nullptr:
  // SharedPreferencesKeyValueStore("lorvo_app_credentials_v1") on the registry's preferences.
  std::shared_ptr<zorpa_utils::KeyValueStore> legacyPreferencesStore;
  lorvo_server::HttpClientOptions httpOptions;
};

inline constexpr const char *kCredentialsStorePrefix = "lorvo_app_credentials_v1";

// The configuration a server choice names; the built-in one when there is no choice or it
// names none (an unknown key, an unacceptable custom address).
lorvo_server::ServerConfig
serverConfigFor(const std::optional<lorvo_server::ServerConfigSettings> &settings);

// Moves a session that an older version kept in the preferences into the keychain store:
// when the keychain has no session and the preferences have one, prints "Migrating auth session
// to secure storage", reads the preferences value again and, when it is still there, writes it
// to the keychain and then removes it from the preferences. When the keychain already holds a
// session, a copy left in the preferences is removed without being read. A failed keychain write
// leaves the preferences copy in place and fails the call.
QCoro::Task<> migrateAuthSession(zorpa_utils::KeyValueStore &secureStore,
                                 zorpa_utils::KeyValueStore &legacyPreferencesStore);

// Builds a ServerCore for `settings` (may be none), in this order: the configuration
// (serverConfigFor); the keychain store; the session migration (migrateAuthSession), before the
// authentication component reads the stored session; the authentication component on the
// configuration's authentication address and the keychain store; the backend component. A
// failure of any step fails the build. Main thread.
QCoro::Task<std::shared_ptr<ServerCore>>
buildServerCore(std::optional<lorvo_server::ServerConfigSettings> settings,
                ServerCoreServices services = {});

} // namespace lorvo_app
