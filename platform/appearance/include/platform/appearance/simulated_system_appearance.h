#pragma once

#include "platform/appearance/system_appearance.h"

namespace platform {

// A brightness set by the test; `set` publishes a change when it differs.
class SimulatedSystemAppearance : public SystemAppearancePlatform {
public:
  explicit SimulatedSystemAppearance(SystemBrightness brightness = SystemBrightness::light)
      : brightness_(brightness) {}
  SystemBrightness brightness() const override { return brightness_; }
  engine::Stream<SystemBrightness> &brightnessChanges() override { return changes_; }
  void set(SystemBrightness brightness) {
    if (brightness != brightness_) {
      brightness_ = brightness;
      changes_.publish(brightness);
    }
  }

private:
  SystemBrightness brightness_;
  engine::Stream<SystemBrightness> changes_;
};

} // namespace platform
