#pragma once

#include "lorvo_server/server_config.h"

#include <optional>
#include <string>

namespace lorvo_server {

// The user's choice of backend instance, as stored on the machine. Immutable.
struct ServerConfigSettings {
  std::string serverKey;
  std::optional<std::string> customApiUrl;

  // The configuration this choice names: a non-empty custom address gives a custom
  // configuration (when the address is acceptable, see isAcceptableBackendUrl), else the key of
  // the built-in instance gives that one; anything else names none.
  std::optional<ServerConfig> serverConfig() const;

  // {"serverKey": ..., "customApiUrl": ... or null}, in this key order.
  std::string toJsonString() const;
  // Reads the text of toJsonString. Throws ModelFormatError unless it is a JSON object whose
  // "serverKey" is a string and whose "customApiUrl" is a string, null or missing.
  static ServerConfigSettings fromJsonString(const std::string &text);

  std::string toString() const;
  bool operator==(const ServerConfigSettings &) const = default;
};

} // namespace lorvo_server
