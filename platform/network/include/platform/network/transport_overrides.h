#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What tests change about every request made while it is set: certificates trusted in place of
// the system's store, and addresses given to host names ("host:port:address[,address...]", tried
// in that order, as from a resolver). Main thread.
struct TransportOverrides {
  std::optional<QByteArray> trustedCertificatesPem;
  std::vector<std::string> resolve;
};

// Sets the overrides until the object is destroyed.
class ScopedTransportOverrides {
public:
  explicit ScopedTransportOverrides(TransportOverrides overrides);
  ~ScopedTransportOverrides();

  ScopedTransportOverrides(const ScopedTransportOverrides &) = delete;
  ScopedTransportOverrides &operator=(const ScopedTransportOverrides &) = delete;

private:
  std::optional<TransportOverrides> previous_;
};

// The overrides in force, if any.
const std::optional<TransportOverrides> &transportOverrides();

} // namespace platform
