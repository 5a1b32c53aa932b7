/*
 * Picks a proxy for a URL from environment variables in a fixed order: the pair for the URL's
 * scheme first, then the all_proxy pair. Its result bundles the raw address, a host:port form of
 * it, the name of the variable it came from and any no_proxy list into a ProxyChoice.
 */
#include "proxy_choice.h"

#include <QByteArrayList>

#include <cstdlib>

namespace platform {

namespace {

// Stops at the first name that is set and not empty, and returns its trimmed value with that name.
// Later names are not read.
std::optional<std::pair<QByteArray, QString>> firstSet(const QByteArrayList &names) {
  for (const QByteArray &name : names) {
    const char *value = std::getenv(name.constData());
    if (value != nullptr && *value != '\0') {
      return std::pair(QByteArray(value).trimmed(), QString::fromLatin1(name));
    }
  }
  return std::nullopt;
}

QString hostAndPort(const QByteArray &address) {
  // "proxy:3128" without a scheme is an http proxy, as libcurl reads it.
  const QUrl url = QUrl::fromEncoded(address.contains("://") ? address : "http://" + address);
  const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 1080;
  QString host = url.host();
  // QUrl returns an IPv6 host without brackets, so ::1 gets them back here and becomes [::1]:1080.
  if (host.contains(QLatin1Char(':'))) {
    host = QLatin1Char('[') + host + QLatin1Char(']');
  }
  return host + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

} // namespace

std::optional<ProxyChoice> proxyFromEnvironment(const QUrl &url) {
  // Any scheme other than https reads the http variables.
  const bool https = url.scheme() == QLatin1String("https");
  auto found =
      https ? firstSet({"https_proxy", "HTTPS_PROXY"}) : firstSet({"http_proxy", "HTTP_PROXY"});
  if (!found) {
    found = firstSet({"all_proxy", "ALL_PROXY"});
  }
  if (!found) {
    return std::nullopt;
  }
  ProxyChoice choice{found->first, hostAndPort(found->first), found->second, {}};
  if (const auto noProxy = firstSet({"no_proxy", "NO_PROXY"})) {
    choice.noProxy = noProxy->first;
  }
  return choice;
}

} // namespace platform
