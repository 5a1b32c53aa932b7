#pragma once

#include "platform/network/http_types.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QUrl>

#include <chrono>

namespace platform {

// How much of a reply is read at most; a reply over either bound fails the request as soon as
// the bound is passed (or as soon as its Content-Length announces more), before more is kept.
struct ReplyLimits {
  // The status line and the header fields (of interim replies too).
  qsizetype maxHeadBytes = 64 * 1024;
  qsizetype maxBodyBytes = 16 * 1024 * 1024;
};

// The total deadline of a request: how long it may take in all (what its failure says), and when
// that is over. A request sent again (a redirect) keeps the deadline of the first one.
struct RequestDeadline {
  // Starts now.
  RequestDeadline(std::chrono::milliseconds total) : total(total), ends(total, Qt::PreciseTimer) {}

  std::chrono::milliseconds total;
  QDeadlineTimer ends;
};

// Sends one request through libcurl (the process's one multi handle and connection cache, on the
// Qt event loop) and hands back its reply, whatever the status; it follows no redirect (see
// sendFollowingRedirects). It goes through the proxy the environment names (https_proxy,
// http_proxy, all_proxy, no_proxy and their upper-case forms); every address of the host is
// tried, IPv6 and IPv4 raced; https is verified against the system's trust store. Every request
// says "User-Agent: Lorvo/<version>". A request that went out on a reused kept-alive connection
// which closed before any byte of its reply is sent once more on a new connection (the server
// had closed an idle connection and never read it); one on a new connection is never sent twice.
// A reply the server sends before it has read the whole body (an early 413) is read.
//
// `url` is a valid absolute http or https address. Fails with NetworkError: no connection, TLS
// failure, no byte moved for `timeout` (connecting included), not finished by `deadline`, a
// malformed reply or one over `limits`, a header that cannot be sent, a proxy that refuses.
// Main thread only; the result comes on a later turn of the event loop.
QCoro::Task<RawHttpResponse> sendHttpRequest(QUrl url, HttpRequest request,
                                             std::chrono::milliseconds timeout,
                                             RequestDeadline deadline, ReplyLimits limits = {});

} // namespace platform
