/*
 * Tests how stored server settings, a server key plus an optional custom address, resolve to a
 * ServerConfig or to none. It also covers the built-in configuration with its LORVO_BACKEND_URL
 * override, the rule for acceptable backend addresses, and the settings' JSON and text forms.
 */
#include "lorvo_server/json_fields.h"
#include "lorvo_server/server_config_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lorvo_server {
namespace {

class ServerConfigTest : public ::testing::Test {
protected:
  // The variable is cleared before and after each test, so the built-in address starts at
  // LORVO_DEFAULT_BACKEND_URL and no setenv leaks into other tests.
  void SetUp() override { unsetenv("LORVO_BACKEND_URL"); }
  void TearDown() override { unsetenv("LORVO_BACKEND_URL"); }
};

TEST_F(ServerConfigTest, SettingsResolveToTheirConfiguration) {
  struct Case {
    const char *json;
    std::optional<ServerConfig> expected;
  };
  // A non-empty customApiUrl decides on its own, and resolves to none if it is not acceptable.
  // Without one, "halvern-kvoll" gives the built-in configuration, while "custom" or "env" gives
  // none.
  const Case cases[] = {
      {R"({"serverKey":"halvern-kvoll","customApiUrl":null})", ServerConfig::builtIn()},
      {R"({"serverKey":"halvern-kvoll"})", ServerConfig::builtIn()},
      // An empty address does not count.
      {R"({"serverKey":"halvern-kvoll","customApiUrl":""})", ServerConfig::builtIn()},
      {R"({"serverKey":"custom","customApiUrl":"https://lorvo.example.org"})",
       ServerConfig::custom("https://lorvo.example.org")},
      // A non-empty address wins over any key.
      {R"({"serverKey":"halvern-kvoll","customApiUrl":"https://other.example.org/api"})",
       ServerConfig::custom("https://other.example.org/api")},
      {R"({"serverKey":"env"})", std::nullopt},
      {R"({"serverKey":"custom","customApiUrl":""})", std::nullopt},
      // Addresses that would carry passwords in the clear name no configuration.
      {R"({"serverKey":"custom","customApiUrl":"http://lorvo.example.org"})", std::nullopt},
      {R"({"serverKey":"custom","customApiUrl":"lorvo.example.org"})", std::nullopt},
  };
  for (const auto &c : cases) {
    // serverConfig returns an optional, so the cases that resolve to nothing compare against
    // std::nullopt.
    const auto resolved = ServerConfigSettings::fromJsonString(c.json).serverConfig();
    EXPECT_EQ(resolved, c.expected) << c.json;
  }
}

TEST_F(ServerConfigTest, TheTwoKindsOfConfiguration) {
  const ServerConfig builtIn = ServerConfig::builtIn();
  // The built-in address comes from LORVO_DEFAULT_BACKEND_URL. A custom configuration has no SSO
  // provider, shown as "null".
  EXPECT_EQ(builtIn.toString(), "ServerConfig(key: halvern-kvoll, name: Halvern (KVOLL), apiUrl: " +
                                    std::string(LORVO_DEFAULT_BACKEND_URL) +
                                    ", ssoProvider: kvoll, ssoProviderName: KVOLL-SSO)");
  const ServerConfig custom = ServerConfig::custom("https://lorvo.example.org/");
  EXPECT_EQ(custom.toString(),
            "ServerConfig(key: custom, name: Custom, apiUrl: "
            "https://lorvo.example.org/, ssoProvider: null, ssoProviderName: null)");
  // Joined as entered.
  EXPECT_EQ(custom.authApiUrl(), "https://lorvo.example.org//auth");
  EXPECT_EQ(ServerConfig::custom("https://a.example").authApiUrl(), "https://a.example/auth");
}

TEST_F(ServerConfigTest, TheEnvironmentOverridesTheBuiltInAddressOnlyWithAnAcceptableOne) {
  EXPECT_EQ(ServerConfig::builtIn().apiUrl, LORVO_DEFAULT_BACKEND_URL);
  // An acceptable override replaces the built-in address, including http on a loopback host.
  setenv("LORVO_BACKEND_URL", "https://staging.example.org", 1);
  EXPECT_EQ(ServerConfig::builtIn().apiUrl, "https://staging.example.org");
  setenv("LORVO_BACKEND_URL", "http://127.0.0.1:9999", 1);
  EXPECT_EQ(ServerConfig::builtIn().apiUrl, "http://127.0.0.1:9999");
  // An unacceptable override is ignored without error, and the default address returns.
  setenv("LORVO_BACKEND_URL", "http://staging.example.org", 1);
  EXPECT_EQ(ServerConfig::builtIn().apiUrl, LORVO_DEFAULT_BACKEND_URL);
}

TEST_F(ServerConfigTest, AcceptsHttpsAnywhereAndHttpOnlyOnLoopbackHosts) {
  struct Case {
    const char *url;
    bool acceptable;
  };
  const Case cases[] = {
      {"https://lorvo.example.org", true},
      {"https://lorvo.example.org:8443/api/", true},
      {"HTTPS://LORVO.EXAMPLE.ORG", true},
      {"http://127.0.0.1:8787", true},
      {"http://127.1.2.3", true},
      {"http://localhost:8080", true},
      {"http://[::1]:8787", true},
      {"http://lorvo.example.org", false},
      {"http://127.0.0.1.example.org", false},
      {"http://localhost.example.org", false},
      {"http://10.0.0.1", false},
      {"ftp://lorvo.example.org", false},
      {"lorvo.example.org", false},
      {"/api", false},
      {"https://", false},
      {"", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(isAcceptableBackendUrl(c.url), c.acceptable) << c.url;
  }
}

TEST_F(ServerConfigTest, SettingsJsonKeepsKeyOrderAndWritesNullForNoAddress) {
  // Unlike AuthUser, no address is written as an explicit null.
  EXPECT_EQ((ServerConfigSettings{"halvern-kvoll", std::nullopt}).toJsonString(),
            R"({"serverKey":"halvern-kvoll","customApiUrl":null})");
  const ServerConfigSettings custom{"custom", "https://a.example"};
  EXPECT_EQ(custom.toJsonString(), R"({"serverKey":"custom","customApiUrl":"https://a.example"})");
  // Reading the written text gives back an equal value.
  EXPECT_EQ(ServerConfigSettings::fromJsonString(custom.toJsonString()), custom);
  EXPECT_EQ(custom.toString(),
            "ServerConfigSettings(serverKey: custom, customApiUrl: https://a.example)");
  EXPECT_EQ((ServerConfigSettings{"env", std::nullopt}).toString(),
            "ServerConfigSettings(serverKey: env, customApiUrl: null)");
}

TEST_F(ServerConfigTest, SettingsOfTheWrongShapeFailToRead) {
  // Empty or truncated text, a non-object, a missing or non-string serverKey, and a non-string
  // customApiUrl all throw ModelFormatError. Invalid JSON is reported that way too.
  for (const char *text : {"", "null", "[]", R"("halvern-kvoll")", R"({})", R"({"serverKey":1})",
                           R"({"serverKey":null})", R"({"serverKey":"custom","customApiUrl":5})",
                           R"({"serverKey":"custom")"}) {
    EXPECT_THROW(ServerConfigSettings::fromJsonString(text), ModelFormatError) << text;
  }
}

} // namespace
} // namespace lorvo_server
