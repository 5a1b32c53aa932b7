/*
 * Stores the server choice as JSON with a serverKey and a nullable customApiUrl, and turns it back
 * into a ServerConfig. A non-empty custom address takes precedence over the key; otherwise only
 * the built-in key yields a configuration.
 */
#include "lorvo_server/server_config_settings.h"

#include "lorvo_server/json_fields.h"

namespace lorvo_server {

namespace {
constexpr const char *kModel = "ServerConfigSettings";
}

std::optional<ServerConfig> ServerConfigSettings::serverConfig() const {
  if (customApiUrl && !customApiUrl->empty()) {
    // A stored custom address that fails the check yields no configuration, rather than a fallback
    // to the built-in server.
    if (!isAcceptableBackendUrl(*customApiUrl)) {
      return std::nullopt;
    }
    return ServerConfig::custom(*customApiUrl);
  }
  if (serverKey == ServerConfig::kBuiltInKey) {
    return ServerConfig::builtIn();
  }
  return std::nullopt;
}

std::string ServerConfigSettings::toJsonString() const {
  Json json = Json::object();
  json["serverKey"] = serverKey;
  json["customApiUrl"] = customApiUrl ? Json(*customApiUrl) : Json(nullptr);
  return json.dump();
}

ServerConfigSettings ServerConfigSettings::fromJsonString(const std::string &text) {
  const ParsedJson json = json_fields::parse(text);
  json_fields::requireObject(json, kModel);
  return ServerConfigSettings{json_fields::requireString(json, "serverKey", kModel),
                              json_fields::optionalString(json, "customApiUrl", kModel)};
}

std::string ServerConfigSettings::toString() const {
  return "ServerConfigSettings(serverKey: " + serverKey +
         ", customApiUrl: " + (customApiUrl ? *customApiUrl : "null") + ")";
}

} // namespace lorvo_server
