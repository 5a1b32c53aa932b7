#include "typefill_native/delivery_queue.h"

namespace typefill {

DeliveryQueue &DeliveryQueue::shared() {
  static DeliveryQueue queue;
  return queue;
}

void DeliveryQueue::run(Delivery delivery, FailureHandler onFailure) {
  waiting_.push_back({std::move(delivery), std::move(onFailure)});
  if (running_) {
    return;
  }
  running_ = true;
  struct Idle {
    bool &running;
    ~Idle() { running = false; }
  } idle{running_};
  while (!waiting_.empty()) {
    Entry next = std::move(waiting_.front());
    waiting_.pop_front();
    try {
      next.delivery();
    } catch (...) {
      try {
        if (next.onFailure) {
          next.onFailure(std::current_exception());
        }
      } catch (...) {
        // The failure has nowhere further to go; the next delivery must still run.
      }
    }
  }
}

} // namespace typefill
