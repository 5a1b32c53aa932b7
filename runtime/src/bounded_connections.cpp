/*
 * Keeps at most a fixed number of connections open, each for at most a deadline. Admitting one
 * past capacity closes the oldest first, and each admitted connection gets a single-shot timer
 * that closes it when the deadline passes. Each entry owns its timer's lifetime, so erasing the
 * entry stops its timer.
 */
#include "runtime/bounded_connections.h"

#include <algorithm>

namespace runtime {

// A capacity of zero or below counts as one, so admit always finds room after evicting.
BoundedConnections::BoundedConnections(int capacity, Clock::Duration deadline, Close close)
    : capacity_(std::max(capacity, 1)), deadline_(deadline), close_(std::move(close)) {}

BoundedConnections::~BoundedConnections() = default;

void BoundedConnections::admit(QObject *connection) {
  // Oldest first: with capacity 2 and A, B open, admitting C closes A.
  while (size() >= capacity_) {
    evict(open_.front().connection);
  }
  Entry &entry = open_.emplace_back(Entry{connection, std::make_unique<Lifetime>()});
  Clock::current().singleShot(deadline_, *entry.deadline,
                              [this, connection] { evict(connection); });
}

// An unknown connection is ignored, so forgetting twice is harmless.
void BoundedConnections::forget(QObject *connection) {
  const auto it = std::find_if(open_.begin(), open_.end(), [connection](const Entry &entry) {
    return entry.connection == connection;
  });
  if (it != open_.end()) {
    open_.erase(it);
  }
}

void BoundedConnections::evict(QObject *connection) {
  // Forgotten first: closing may report the connection as closed, which comes back here.
  forget(connection);
  close_(connection);
}

} // namespace runtime
