#pragma once

#include <deque>
#include <functional>

namespace typefill {

// Runs the text deliveries of the process one after the other. A clipboard paste runs the main
// run loop while it waits, so a second delivery can arrive inside the first; it then waits until
// the first (and every one queued before it) has finished, instead of running nested and
// overwriting the first one's pasteboard. Main thread only.
class DeliveryQueue {
public:
  // The queue shared by every delivery plug-in.
  static DeliveryQueue &shared();

  // Runs `delivery` now, or after the running delivery when one is running.
  void run(std::function<void()> delivery);

  bool busy() const { return running_; }

private:
  bool running_ = false;
  std::deque<std::function<void()>> waiting_;
};

} // namespace typefill
