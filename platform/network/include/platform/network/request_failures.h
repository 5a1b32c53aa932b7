#pragma once

#include <QString>

#include <chrono>
#include <string>

namespace platform {

// The failure texts of requests, in the interface's language (network_language.h). Those about
// the connection say what the user can check.

std::string idleTimeoutFailure(std::chrono::milliseconds timeout);
std::string deadlineFailure(std::chrono::milliseconds deadline);
std::string replyTooLargeFailure();
std::string replyHeadTooLargeFailure();
// The connection closed after the request went out and before any byte of its reply.
std::string closedUnansweredFailure();
// The connection closed while the reply's body was still coming.
std::string cutShortFailure();
std::string malformedReplyFailure(const std::string &what);
// A redirect to an address that is not http or https (file://, an invalid one).
std::string redirectNotFollowedFailure();
std::string tooManyRedirectsFailure();
// A redirect to another origin, refused because the request carries a token or password.
std::string redirectElsewhereFailure();

// `server` is "host:port" (or a host alone).
std::string hostNotFoundFailure(const QString &host);
std::string noConnectionFailure(const QString &server);
std::string connectionLostFailure(const QString &server);
std::string untrustedCertificateFailure(const QString &host);
std::string secureConnectionFailure(const QString &host);
// Any other failure of the connection; `detail` is the transport's own (English) words.
std::string requestFailedFailure(const QString &server, const std::string &detail);

// `proxy` is the proxy's "host:port" and `variable` the variable that named it.
std::string proxyNotReachedFailure(const QString &proxy, const QString &variable);
std::string proxyWantsCredentialsFailure(const QString &proxy, const QString &variable,
                                         bool credentialsGiven);
std::string proxyRefusedFailure(const QString &proxy, const QString &server,
                                const QString &variable, int status);

} // namespace platform
