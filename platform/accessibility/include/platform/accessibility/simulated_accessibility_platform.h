#pragma once

#include "platform/accessibility/accessibility_platform.h"

#include <vector>

namespace platform {

// Windows of other programs as rectangles with a process; the first that holds a point is the
// element there.
class SimulatedAccessibilityPlatform : public AccessibilityPlatform {
public:
  struct Window {
    float x, y, width, height;
    std::optional<std::int64_t> processId;
  };

  bool isProcessTrusted() override { return trusted_; }
  std::optional<AccessibilityElement> elementAtPosition(float x, float y) override;

  void setTrusted(bool trusted) { trusted_ = trusted; }
  void setFailing(bool failing) { failing_ = failing; }
  void addWindow(Window window) { windows_.push_back(window); }
  // Every point asked about, in order.
  const std::vector<std::pair<float, float>> &queries() const { return queries_; }

private:
  bool trusted_ = true;
  bool failing_ = false;
  std::vector<Window> windows_;
  std::vector<std::pair<float, float>> queries_;
};

} // namespace platform
