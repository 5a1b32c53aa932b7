/*
 * Records each queried point, then answers with the first added window whose half-open rectangle
 * holds it.
 */
#include "platform/accessibility/simulated_accessibility_platform.h"

namespace platform {

std::optional<AccessibilityElement> SimulatedAccessibilityPlatform::elementAtPosition(float x,
                                                                                      float y) {
  queries_.emplace_back(x, y);
  // The point is logged even when failing.
  if (failing_) {
    return std::nullopt;
  }
  for (const Window &w : windows_) {
    if (x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height) {
      return AccessibilityElement{w.processId};
    }
  }
  return std::nullopt;
}

} // namespace platform
