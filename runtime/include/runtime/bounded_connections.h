#pragma once

#include "runtime/clock.h"
#include "runtime/lifetime.h"

#include <functional>
#include <list>
#include <memory>

class QObject;

namespace runtime {

// The open connections of a listener that any local program can reach, bounded so that idle
// ones cannot keep the listener from the peer it is there for: at most `capacity` are open at
// once (admitting one more first closes the oldest, so the newest connection always gets its
// turn), and each is closed at `deadline` after its opening, on the application clock.
// Closing is the owner's `close`, which must not admit or forget other connections. Main thread.
class BoundedConnections {
public:
  using Close = std::function<void(QObject *connection)>;

  BoundedConnections(int capacity, Clock::Duration deadline, Close close);
  ~BoundedConnections();
  BoundedConnections(const BoundedConnections &) = delete;
  BoundedConnections &operator=(const BoundedConnections &) = delete;

  // Counts `connection` as open from now on; first closes the oldest one when all places are
  // taken.
  void admit(QObject *connection);
  // `connection` has closed (or its owner closed it): it no longer counts and has no deadline.
  // Harmless for one that is not counted.
  void forget(QObject *connection);
  int size() const { return static_cast<int>(open_.size()); }

private:
  struct Entry {
    QObject *connection;
    std::unique_ptr<Lifetime> deadline;
  };
  // Forgets `connection` and then closes it.
  void evict(QObject *connection);

  int capacity_;
  Clock::Duration deadline_;
  Close close_;
  // In the order of opening.
  std::list<Entry> open_;
};

} // namespace runtime
