/*
 * Connects to the first of several addresses that answers. Each address in turn gets a
 * non-blocking socket and a started connect, and earlier attempts keep running alongside later
 * ones. Each attempt's write notifier calls settle. The stagger timer calls startNext to begin the
 * next attempt, and the budget timer ends the race as timed out. end closes every socket still
 * trying, keeps the winner for takeSocket and queues the finished signal. The destructor closes
 * whatever socket is still held.
 */
#include "address_race.h"

#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kStagger{250};

// The families take turns, each keeping its own order.
std::vector<SocketAddress> interleaved(std::vector<SocketAddress> addresses) {
  if (addresses.empty()) {
    return addresses;
  }
  // Every family other than the first shares the second queue, in list order. Example: v6 a, v6 b,
  // v4 c gives a, c, b.
  const int first = addresses.front().family;
  std::vector<SocketAddress> firstFamily;
  std::vector<SocketAddress> others;
  for (SocketAddress &address : addresses) {
    (address.family == first ? firstFamily : others).push_back(address);
  }
  std::vector<SocketAddress> turns;
  for (size_t i = 0; i < firstFamily.size() || i < others.size(); ++i) {
    if (i < firstFamily.size()) {
      turns.push_back(firstFamily[i]);
    }
    if (i < others.size()) {
      turns.push_back(others[i]);
    }
  }
  return turns;
}

} // namespace

AddressRace::AddressRace(std::vector<SocketAddress> addresses, std::chrono::milliseconds budget)
    : addresses_(interleaved(std::move(addresses))), budget_(budget) {
  stagger_.setSingleShot(true);
  stagger_.setTimerType(Qt::PreciseTimer);
  connect(&stagger_, &QTimer::timeout, this, &AddressRace::startNext);
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);
  connect(&deadline_, &QTimer::timeout, this, [this] { end(-1, true); });
}

AddressRace::~AddressRace() {
  for (Attempt &attempt : attempts_) {
    attempt.writable.reset();
    if (attempt.socket >= 0) {
      ::close(attempt.socket);
    }
  }
  if (won_ >= 0) {
    ::close(won_);
  }
}

int AddressRace::takeSocket() {
  // A second call gives -1, and the destructor no longer closes a socket once it is taken.
  const int socket = won_;
  won_ = -1;
  return socket;
}

void AddressRace::start() {
  deadline_.start(budget_);
  startNext();
}

void AddressRace::startNext() {
  while (!ended_ && next_ < addresses_.size()) {
    const SocketAddress &address = addresses_[next_++];
    const int socket =
        ::socket(address.family, address.socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
    if (socket < 0) {
      continue;
    }
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address.address), address.length) ==
            0 ||
        errno == EINPROGRESS) {
      // Attempts are found by index, not by pointer, since attempts_ grows and may move. A settled
      // attempt stays in the vector with socket -1.
      const size_t index = attempts_.size();
      attempts_.push_back(
          {socket, std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write)});
      connect(attempts_.back().writable.get(), &QSocketNotifier::activated, this,
              [this, index] { settle(index); });
      stagger_.start(kStagger);
      return;
    }
    ::close(socket);
  }
  // No attempt left to start: the race ends when the last one running does.
  for (const Attempt &attempt : attempts_) {
    if (attempt.socket >= 0) {
      return;
    }
  }
  end(-1, false);
}

void AddressRace::settle(size_t index) {
  Attempt &attempt = attempts_[index];
  // The notifier goes before its socket is closed, and removing it stops further activations of an
  // attempt already settled.
  attempt.writable.reset();
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(attempt.socket, SOL_SOCKET, SO_ERROR, &error, &length);
  const int socket = attempt.socket;
  // Taken out of the attempt so that end does not close the winner along with the losers.
  attempt.socket = -1;
  if (error == 0) {
    end(socket, false);
    return;
  }
  ::close(socket);
  // A failed attempt hands its turn on at once.
  stagger_.stop();
  startNext();
}

void AddressRace::end(int socket, bool timedOut) {
  // Only the first end counts; a socket handed in after it is closed, so it does not leak.
  if (ended_) {
    if (socket >= 0) {
      ::close(socket);
    }
    return;
  }
  ended_ = true;
  won_ = socket;
  stagger_.stop();
  deadline_.stop();
  for (Attempt &attempt : attempts_) {
    attempt.writable.reset();
    if (attempt.socket >= 0) {
      ::close(attempt.socket);
      attempt.socket = -1;
    }
  }
  // Queued, so the receiver runs on a later turn, outside the notifier or timer that ended the
  // race; Qt drops the call if the race is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, timedOut] { emit finished(timedOut); }, Qt::QueuedConnection);
}

} // namespace platform
