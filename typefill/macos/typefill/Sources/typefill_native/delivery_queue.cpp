#include "typefill_native/delivery_queue.h"

namespace typefill {

DeliveryQueue &DeliveryQueue::shared() {
  static DeliveryQueue queue;
  return queue;
}

void DeliveryQueue::run(std::function<void()> delivery) {
  if (running_) {
    waiting_.push_back(std::move(delivery));
    return;
  }
  running_ = true;
  struct Idle {
    bool &running;
    ~Idle() { running = false; }
  } idle{running_};
  delivery();
  while (!waiting_.empty()) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
  }
}

} // namespace typefill
