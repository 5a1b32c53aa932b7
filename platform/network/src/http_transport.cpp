/*
 * Runs one HTTP request as a CurlTransfer and keeps a single process-wide slot of
 * TransportOverrides. ScopedTransportOverrides fills that slot for as long as it lives.
 * sendHttpRequest waits for the transfer's finished signal, then either throws the transfer's
 * failure or returns its response.
 */
#include "platform/network/http_transport.h"
#include "platform/network/delete_later.h"
#include "platform/network/transport_overrides.h"

#include "curl_transfer.h"

#include <QCoroSignal>

#include <memory>

namespace platform {

namespace {
std::optional<TransportOverrides> &overridesInForce() {
  static std::optional<TransportOverrides> overrides;
  return overrides;
}
} // namespace

// Takes the overrides in force and restores them on destruction, so nested scopes must end in
// reverse order to unwind correctly.
ScopedTransportOverrides::ScopedTransportOverrides(TransportOverrides overrides)
    : previous_(std::move(overridesInForce())) {
  overridesInForce() = std::move(overrides);
}

ScopedTransportOverrides::~ScopedTransportOverrides() {
  overridesInForce() = std::move(previous_);
}

const std::optional<TransportOverrides> &transportOverrides() {
  return overridesInForce();
}

QCoro::Task<RawHttpResponse> sendHttpRequest(QUrl url, HttpRequest request,
                                             std::chrono::milliseconds timeout,
                                             RequestDeadline deadline, ReplyLimits limits) {
  std::unique_ptr<CurlTransfer, DeleteLater> transfer(
      new CurlTransfer(url, request, timeout, deadline, limits));
  // The wait on finished is set up before start() is called.
  auto done = qCoro(transfer.get(), &CurlTransfer::finished);
  transfer->start();
  co_await std::move(done);
  // A recorded failure is rethrown as it is. Otherwise the response is taken out before the
  // transfer is released at the end of the coroutine.
  if (transfer->failure()) {
    throw *transfer->failure();
  }
  RawHttpResponse response = *transfer->response();
  co_return response;
}

} // namespace platform
