#pragma once

#include "typefill_native/delivery_platform.h"

#include <chrono>
#include <memory>

namespace typefill_x11 {

// The delivery services of the test display, as the host's backend table makes them on Linux:
// XTest typing, the X11 clipboard and PRIMARY selection, the focused window's class, the X11
// accessibility check and /proc, on the Qt event loop
// and the steady clock. The log is a simulated one, so that tests read what a delivery logs.
std::shared_ptr<typefill::DeliveryPlatform> x11DeliveryPlatform();

// Runs at a thousandth of the speed of `real`: the paste's bounded waits then last long enough
// for another process to act within them however busy the machine is. Each of those waits ends
// at its event, so a test takes no longer for it.
class SlowedClock : public platform::ClockPlatform {
public:
  explicit SlowedClock(std::shared_ptr<platform::ClockPlatform> real)
      : real_(std::move(real)), origin_(real_->now()) {}
  std::chrono::nanoseconds now() const override {
    return origin_ + (real_->now() - origin_) / 1000;
  }

private:
  std::shared_ptr<platform::ClockPlatform> real_;
  std::chrono::nanoseconds origin_;
};

} // namespace typefill_x11
