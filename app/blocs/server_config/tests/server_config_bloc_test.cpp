/*
 * Tests the server-choice bloc against simulated preferences. It covers how stored texts are read,
 * the order of store-then-publish, refused updates, and a choice made during the initial read.
 */
#include "blocs/server_config/server_config_bloc.h"

#include "platform/preferences/simulated_preferences.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "testing/event_loop.h"
#include "testing/logged_messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using lorvo_server::ServerConfigSettings;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

class ServerConfigTest : public ::testing::Test {
protected:
  std::shared_ptr<ServerConfigBloc> makeBloc() {
    return std::make_shared<ServerConfigBloc>(
        std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
            ServerConfigBloc::kStorePrefix, preferences));
  }
  // The key the preferences store holds: the bloc's prefix and key joined by a dot.
  static std::string storedKey() { return "lorvo_app_server_config_v1.server_config"; }

  std::shared_ptr<platform::SimulatedPreferences> preferences =
      std::make_shared<platform::SimulatedPreferences>();
};

// Each case gets fresh preferences and a new bloc. Every read logs exactly one line, even when it
// falls back to the built-in choice.
TEST_F(ServerConfigTest, TheStoredChoiceIsReadOnceAndEveryUnreadableTextFallsBackToTheBuiltInOne) {
  struct Case {
    std::optional<std::string> stored;
    ServerConfigSettings expected;
  };
  const ServerConfigSettings builtIn{"halvern-kvoll", std::nullopt};
  const std::vector<Case> cases = {
      {std::nullopt, builtIn},
      {R"({"serverKey":"custom","customApiUrl":"https://api.example.org"})",
       {"custom", "https://api.example.org"}},
      {R"({"serverKey":"halvern-kvoll","customApiUrl":null})", builtIn},
      {"{}", builtIn},
      {"not json at all", builtIn},
      {R"({"serverKey":7})", builtIn},
      {R"(["serverKey"])", builtIn},
  };
  for (const Case &c : cases) {
    preferences = std::make_shared<platform::SimulatedPreferences>();
    if (c.stored) {
      preferences->seed(storedKey(), *c.stored);
    }
    testing_support::LoggedMessages printed;
    auto bloc = makeBloc();
    ASSERT_TRUE(waitUntil([&bloc] { return bloc->settings.value().has_value(); }));
    EXPECT_EQ(bloc->settings.value(), c.expected) << c.stored.value_or("(nothing)");
    EXPECT_EQ(printed.lines(),
              std::vector<std::string>{"Inserted ServerConfigSettings: " + c.expected.toString()});
  }
}

// Loopback http is accepted. The update is in the store before it is published, and unlike a load
// it logs nothing.
TEST_F(ServerConfigTest, UpdateStoresFirstThenPublishesWithoutAPrintedLine) {
  auto bloc = makeBloc();
  ASSERT_TRUE(waitUntil([&bloc] { return bloc->settings.value().has_value(); }));
  std::vector<std::optional<ServerConfigSettings>> published;
  runtime::Lifetime listener;
  bloc->settings.listenChanges(listener, [&published](const auto &v) { published.push_back(v); });

  testing_support::LoggedMessages printed;
  const ServerConfigSettings custom{"custom", "http://127.0.0.1:9000"};
  runTask(bloc->updateSettings(custom));
  EXPECT_EQ(preferences->entries().at(storedKey()), custom.toJsonString());
  drainEvents();
  EXPECT_EQ(published, std::vector<std::optional<ServerConfigSettings>>{custom});
  EXPECT_TRUE(printed.lines().empty());

  // A new component reads what was stored.
  auto again = makeBloc();
  ASSERT_TRUE(waitUntil([&again] { return again->settings.value().has_value(); }));
  EXPECT_EQ(again->settings.value(), custom);
}

TEST_F(ServerConfigTest, AFailedWriteOrAnUnsafeAddressPublishesNothing) {
  auto bloc = makeBloc();
  ASSERT_TRUE(waitUntil([&bloc] { return bloc->settings.value().has_value(); }));
  const auto before = bloc->settings.value();

  // The failing write throws runtime_error. The three addresses throw invalid_argument before any
  // write. So nothing is stored or published.
  preferences->setFailure("disk full");
  EXPECT_THROW(runTask(bloc->updateSettings({"custom", "https://api.example.org"})),
               std::runtime_error);
  preferences->setFailure(std::nullopt);
  for (const std::string address :
       {"http://api.example.org", "ftp://api.example.org", "api.example.org"}) {
    EXPECT_THROW(runTask(bloc->updateSettings({"custom", address})), std::invalid_argument)
        << address;
  }
  drainEvents();
  EXPECT_EQ(bloc->settings.value(), before);
  EXPECT_EQ(preferences->entries().count(storedKey()), 0u);
}

// Whatever the order, the chosen value ends up published. Either the read published first and the
// update replaced it, or the read saw the local update and dropped the stored text.
TEST_F(ServerConfigTest, AChoiceMadeWhileTheStoredOneIsReadIsNotReplacedByIt) {
  preferences->seed(storedKey(), R"({"serverKey":"custom","customApiUrl":"https://old.example"})");
  auto bloc = makeBloc();
  const ServerConfigSettings chosen{"halvern-kvoll", std::nullopt};
  runTask(bloc->updateSettings(chosen));
  drainEvents();
  EXPECT_EQ(bloc->settings.value(), chosen);
}

} // namespace
} // namespace lorvo_app
