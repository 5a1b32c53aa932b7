#pragma once

#include "engine/stream.h"

namespace platform {

// Whether the desktop asks programs for light or dark surfaces.
enum class SystemBrightness { light, dark };

// The desktop's brightness preference, followed while the program runs. Called on the main
// thread; changes arrive there.
class SystemAppearancePlatform {
public:
  virtual ~SystemAppearancePlatform() = default;
  // The brightness now.
  virtual SystemBrightness brightness() const = 0;
  // Every change of the brightness, after it happened (not the current value).
  virtual engine::Stream<SystemBrightness> &brightnessChanges() = 0;
};

} // namespace platform
