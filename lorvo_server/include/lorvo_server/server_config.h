#pragma once

#include <optional>
#include <string>

namespace lorvo_server {

// One backend instance: its address and, when it offers single sign-on, the identity provider.
// Immutable.
struct ServerConfig {
  std::string key;
  std::string name;
  // The base address without a trailing slash (a custom address is kept as entered).
  std::string apiUrl;
  std::optional<std::string> ssoProvider;
  std::optional<std::string> ssoProviderName;

  // The base of the authentication service: apiUrl + "/auth", joined as text.
  std::string authApiUrl() const { return apiUrl + "/auth"; }
  std::string toString() const;
  bool operator==(const ServerConfig &) const = default;

  static constexpr const char *kBuiltInKey = "halvern-kvoll";
  static constexpr const char *kCustomKey = "custom";

  // The built-in instance on builtInBackendUrl().
  static ServerConfig builtIn();
  // A custom instance on `apiUrl`, without single sign-on.
  static ServerConfig custom(std::string apiUrl);
};

// The built-in instance's address: the environment variable LORVO_BACKEND_URL when it holds an
// acceptable address (see isAcceptableBackendUrl), else the address fixed at build time
// (CMake cache variable LORVO_DEFAULT_BACKEND_URL).
std::string builtInBackendUrl();

// True for an absolute https address with a host, or an http address whose host is a loopback
// host (localhost, 127.0.0.0/8, ::1). Any other address would send passwords and tokens in the
// clear or to a relative place.
bool isAcceptableBackendUrl(const std::string &url);

} // namespace lorvo_server
