// The server core: the configuration a choice names, the move of a session out of the
// preferences, and the login core on its sign-in.
#include "core_test_fixture.h"

#include "zorpa_auth/auth_session.h"
#include "zorpa_utils/secure_key_value_store.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "engine/service_registry.h"
#include "testing/event_loop.h"

namespace lorvo_app::testing {
namespace {

using lorvo_server::ServerConfig;
using lorvo_server::ServerConfigSettings;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// A store that counts what is asked of it.
class CountingStore : public zorpa_utils::KeyValueStore {
public:
  // Forwards every call to the wrapped store unchanged, so the tests can see how often the server
  // core build reads, writes or removes a value without altering what gets stored.
  explicit CountingStore(std::shared_ptr<zorpa_utils::KeyValueStore> inner)
      : inner_(std::move(inner)) {}
  // Each counter goes up before the call is forwarded, so a read is counted even when the inner
  // store finds nothing or fails.
  QCoro::Task<std::optional<std::string>> getString(std::string key) override {
    ++reads;
    co_return co_await inner_->getString(std::move(key));
  }
  QCoro::Task<> setString(std::string key, std::string value) override {
    ++writes;
    co_await inner_->setString(std::move(key), std::move(value));
  }
  QCoro::Task<> removeValue(std::string key) override {
    ++removes;
    co_await inner_->removeValue(std::move(key));
  }
  // These counters are public so the tests can read them directly, and they start at zero for each
  // test.
  int reads = 0;
  int writes = 0;
  int removes = 0;

private:
  std::shared_ptr<zorpa_utils::KeyValueStore> inner_;
};

// Each case is checked twice: once through serverConfigFor alone, and once through a full build
// whose backend bloc, auth bloc and auth API URL must all agree with the expected key and URL.
TEST_F(CoresTest, AServerChoiceNamesItsConfigurationOrTheBuiltInOne) {
  struct Case {
    const char *name;
    std::optional<ServerConfigSettings> settings;
    std::string expectedKey;
    std::string expectedApiUrl;
  };
  const std::string builtInUrl = ServerConfig::builtIn().apiUrl;
  // Only the custom address pointing at the test backend keeps the custom key. An unknown key and
  // a plain-http custom address to another host both expect the built-in key and URL.
  const std::vector<Case> cases = {
      {"no choice yet", std::nullopt, ServerConfig::kBuiltInKey, builtInUrl},
      {"an unknown key", ServerConfigSettings{"retired-instance", std::nullopt},
       ServerConfig::kBuiltInKey, builtInUrl},
      {"the built-in key", ServerConfigSettings{ServerConfig::kBuiltInKey, std::nullopt},
       ServerConfig::kBuiltInKey, builtInUrl},
      {"a custom address", ServerConfigSettings{ServerConfig::kCustomKey, backend.baseUrl()},
       ServerConfig::kCustomKey, backend.baseUrl()},
      {"a custom address in clear to another host",
       ServerConfigSettings{ServerConfig::kCustomKey, "http://backend.example.com"},
       ServerConfig::kBuiltInKey, builtInUrl},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(serverConfigFor(c.settings).key, c.expectedKey) << c.name;
    const auto core = buildServer(c.settings);
    EXPECT_EQ(core->backendBloc->config().key, c.expectedKey) << c.name;
    EXPECT_EQ(core->backendBloc->config().apiUrl, c.expectedApiUrl) << c.name;
    // The backend bloc must hold the very auth bloc the core exposes, not a second instance.
    EXPECT_EQ(core->backendBloc->authBloc(), core->authBloc) << c.name;
    // The auth API sits under "/auth" of the chosen API URL, so a backend at U is expected at U +
    // "/auth".
    EXPECT_EQ(core->authBloc->apiController().api().baseUrl(), c.expectedApiUrl + "/auth")
        << c.name;
  }
  // A default build defines exactly two blocs in this order, and each definer hands out the core's
  // own instance.
  const auto core = buildServer();
  EXPECT_EQ(typeNames(core->blocDefiners()),
            (std::vector<std::string>{"LorvoBackendBloc", "ZorpaAuthBloc"}));
  EXPECT_EQ(core->blocDefiners()[0].instance(), core->backendBloc.get());
  EXPECT_EQ(core->blocDefiners()[1].instance(), core->authBloc.get());
}

class SessionMigrationTest : public CoresTest {
protected:
  // Builds against the test backend with the two counting stores as secure and legacy stores.
  // runTask runs the coroutine to its end, so an error thrown by the build reaches the caller.
  std::shared_ptr<ServerCore> build() {
    ServerCoreServices services;
    services.secureStore = secure;
    services.legacyPreferencesStore = legacy;
    return runTask(buildServerCore(
        ServerConfigSettings{ServerConfig::kCustomKey, backend.baseUrl()}, services));
  }
  // Opens a real session on the test backend and returns its encoded text, which the core must
  // later load and sign in with unchanged.
  std::string sessionText() {
    const auto opened = backend.createSession(kEmail);
    return zorpa_auth::AuthSession{opened.id, opened.token,
                                   lorvo_server::DateTime::fromSystemTime(opened.expiresAt)}
        .encode();
  }

  // Both stores share one name. One is backed by the simulated keychain and the other by the
  // simulated preferences, so tests can seed and inspect each side directly while the counters
  // record the core's calls.
  std::shared_ptr<CountingStore> secure = std::make_shared<CountingStore>(
      std::make_shared<zorpa_utils::SecureKeyValueStore>("lorvo_app_credentials_v1", keychain));
  std::shared_ptr<CountingStore> legacy =
      std::make_shared<CountingStore>(std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
          "lorvo_app_credentials_v1", preferences));
  // The log line the migration prints; counting it tells whether a move took place.
  static constexpr const char *kLine = "Migrating auth session to secure storage";
};

TEST_F(SessionMigrationTest, ASessionOnlyInThePreferencesMovesToTheKeychainAndSignsIn) {
  const std::string text = sessionText();
  preferences->seed(kSessionKey, text);
  const auto core = build();
  // The text arrives in the keychain byte for byte, leaves the preferences, and the migration is
  // logged once.
  EXPECT_EQ(keychain->items().at(kSessionKey), text);
  EXPECT_EQ(preferences->entries().count(kSessionKey), 0u);
  EXPECT_EQ(printedCount(kLine), 1);

  // The moved session must also be the one the auth bloc loads and signs in with.
  waitForSession(*core);
  const auto &state = core->authBloc->apiController().session().value();
  ASSERT_TRUE(state.isSignedIn()) << state.toString();
  EXPECT_EQ(state.session()->encode(), text);
}

TEST_F(SessionMigrationTest, WithASessionInTheKeychainThePreferencesAreNotRead) {
  const std::string inKeychain = sessionText();
  keychain->seed(kSessionKey, inKeychain);
  preferences->seed(kSessionKey, sessionText()); // a copy an older version left behind
  const auto core = build();
  // The legacy store is never read, yet the leftover preferences copy is still gone afterwards.
  EXPECT_EQ(legacy->reads, 0);
  EXPECT_EQ(keychain->items().at(kSessionKey), inKeychain);
  EXPECT_EQ(preferences->entries().count(kSessionKey), 0u) << "no token is left in clear";
  EXPECT_FALSE(printed(kLine));
  waitForSession(*core);
  EXPECT_EQ(core->authBloc->apiController().session().value().session()->encode(), inKeychain);
}

TEST_F(SessionMigrationTest, WithNoSessionAnywhereNothingIsWritten) {
  const auto core = build();
  // With nothing in either store, the build writes and removes nothing, logs nothing and ends
  // signed out.
  EXPECT_EQ(secure->writes, 0);
  EXPECT_EQ(legacy->writes + legacy->removes, 0);
  EXPECT_FALSE(printed(kLine));
  EXPECT_TRUE(keychain->items().empty());
  waitForSession(*core);
  EXPECT_TRUE(core->authBloc->apiController().session().value().isSignedOut());
}

TEST_F(SessionMigrationTest, AFailedKeychainWriteKeepsThePreferencesCopyAndFailsTheBuild) {
  const std::string text = sessionText();
  preferences->seed(kSessionKey, text);
  // Makes every keychain write fail, so the move cannot finish.
  keychain->setFailure(platform::SimulatedSecureStorage::Operation::Write, "keyring locked");
  // The build throws, but the preferences copy stays unchanged and the keychain stays empty, so
  // the session is not lost.
  EXPECT_ANY_THROW(build());
  EXPECT_EQ(preferences->entries().at(kSessionKey), text);
  EXPECT_TRUE(keychain->items().empty());

  // The next build, with the keyring open again, moves it.
  keychain->setFailure(platform::SimulatedSecureStorage::Operation::Write, std::nullopt);
  // With the failure cleared, a fresh build completes the move.
  build();
  EXPECT_EQ(keychain->items().at(kSessionKey), text);
  EXPECT_EQ(preferences->entries().count(kSessionKey), 0u);
}

TEST_F(CoresTest, AServerCoreBuildFailsWithoutASecureStore) {
  // Without a secure storage platform in the global registry the build throws. It is reinstalled
  // before the second build, which then succeeds.
  engine::ServiceRegistry::global().remove<platform::SecureStoragePlatform>();
  EXPECT_ANY_THROW(buildServer());
  engine::ServiceRegistry::global().install<platform::SecureStoragePlatform>(keychain);
  EXPECT_NE(buildServer(), nullptr);
}

TEST_F(CoresTest, TheLoginCoreSignsInThroughItsServerCore) {
  const auto server = buildServer();
  // The server's session must have loaded before a login core is made from it.
  waitForSession(*server);
  const auto login = buildLoginCore(*server);
  EXPECT_EQ(
      typeNames(login->blocDefiners()),
      (std::vector<std::string>{"LoginNavigationBloc", "SignInEmailBloc", "SignUpEmailBloc"}));
  EXPECT_EQ(login->blocDefiners()[1].instance(), login->signInEmailBloc.get());
  EXPECT_EQ(login->loginNavigationBloc->state.value(), LoginState::overview);

  login->signInEmailBloc->emailController.setText(QString::fromLatin1(kEmail));
  login->signInEmailBloc->passwordController.setText(QString::fromLatin1(kPassword));
  // Runs the sign-in to its end. Success shows as no login error, a signed-in server session and
  // the session stored in the keychain.
  runTask(login->signInEmailBloc->signIn());
  EXPECT_FALSE(login->signInEmailBloc->loginError.value().has_value());
  EXPECT_TRUE(server->authBloc->apiController().session().value().isSignedIn());
  EXPECT_EQ(keychain->items().count(kSessionKey), 1u);
}

} // namespace
} // namespace lorvo_app::testing
