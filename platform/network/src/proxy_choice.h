#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// The proxy a request goes through, taken from the environment as Linux programs take it.
struct ProxyChoice {
  // The proxy's address as given (it may hold a user name and password), for libcurl.
  QByteArray address;
  // "host:port" of the proxy, for messages: never the user name or password.
  QString shownAs;
  // The variable it came from ("https_proxy", "ALL_PROXY", ...), for messages.
  QString variable;
  // Hosts that go direct (no_proxy / NO_PROXY), in libcurl's form.
  QByteArray noProxy;
};

// For an http address: http_proxy or HTTP_PROXY; for https: https_proxy or HTTPS_PROXY; else
// all_proxy or ALL_PROXY (the lower-case form first, an empty one is not set). None when no
// variable names a proxy. Whether `url`'s host is listed in no_proxy is left to libcurl.
std::optional<ProxyChoice> proxyFromEnvironment(const QUrl &url);

} // namespace platform
