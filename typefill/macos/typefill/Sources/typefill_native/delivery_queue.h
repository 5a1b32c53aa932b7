#pragma once

#include <deque>
#include <exception>
#include <functional>

namespace typefill {

// Runs the text deliveries of the process one after the other. A clipboard paste runs the main
// run loop while it waits, so a second delivery can arrive inside the first; it then waits until
// the first (and every one queued before it) has finished, instead of running nested and
// overwriting the first one's pasteboard. A delivery that throws hands its exception to its own
// failure handler, and the deliveries queued behind it still run. Main thread only.
class DeliveryQueue {
public:
  using Delivery = std::function<void()>;
  using FailureHandler = std::function<void(std::exception_ptr)>;

  // The queue shared by every delivery plug-in.
  static DeliveryQueue &shared();

  // Runs `delivery` now, or after the running delivery when one is running. When it throws,
  // `onFailure` gets the exception (an exception of `onFailure` itself is dropped).
  void run(Delivery delivery, FailureHandler onFailure);

  bool busy() const { return running_; }

private:
  struct Entry {
    Delivery delivery;
    FailureHandler onFailure;
  };
  bool running_ = false;
  std::deque<Entry> waiting_;
};

} // namespace typefill
