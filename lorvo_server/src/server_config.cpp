/*
 * Chooses the backend address for the built-in server or for a custom address given by the caller.
 * isAcceptableBackendUrl is the shared check: it admits any https address but plain http only to a
 * loopback host. builtInBackendUrl uses it to decide between the LORVO_BACKEND_URL environment
 * value and the address fixed at build time.
 */
#include "lorvo_server/server_config.h"

#include <QHostAddress>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#ifndef LORVO_DEFAULT_BACKEND_URL
#error "LORVO_DEFAULT_BACKEND_URL must be set by the build"
#endif

namespace lorvo_server {

namespace {
std::string optionalText(const std::optional<std::string> &text) {
  return text ? *text : "null";
}
} // namespace

std::string ServerConfig::toString() const {
  return "ServerConfig(key: " + key + ", name: " + name + ", apiUrl: " + apiUrl +
         ", ssoProvider: " + optionalText(ssoProvider) +
         ", ssoProviderName: " + optionalText(ssoProviderName) + ")";
}

ServerConfig ServerConfig::builtIn() {
  return ServerConfig{kBuiltInKey, "Halvern (KVOLL)", builtInBackendUrl(), "kvoll", "KVOLL-SSO"};
}

ServerConfig ServerConfig::custom(std::string apiUrl) {
  return ServerConfig{kCustomKey, "Custom", std::move(apiUrl), std::nullopt, std::nullopt};
}

std::string builtInBackendUrl() {
  // An unset or empty variable falls back to the build default silently; only a value that is set
  // but refused is reported on stderr.
  if (const char *fromEnvironment = std::getenv("LORVO_BACKEND_URL");
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    if (isAcceptableBackendUrl(fromEnvironment)) {
      return fromEnvironment;
    }
    std::fprintf(stderr,
                 "Ignoring LORVO_BACKEND_URL: not an https address or a loopback http address\n");
  }
  return LORVO_DEFAULT_BACKEND_URL;
}

bool isAcceptableBackendUrl(const std::string &text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
    return false;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) {
    return true;
  }
  if (scheme != QLatin1String("http")) {
    return false;
  }
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) {
    return true;
  }
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

} // namespace lorvo_server
