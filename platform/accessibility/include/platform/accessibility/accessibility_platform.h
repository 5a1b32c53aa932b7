#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// An element of the screen's user interface, as the accessibility service sees it.
struct AccessibilityElement {
  // The process that shows the element; nullopt when it cannot be told.
  std::optional<std::int64_t> processId;
  bool operator==(const AccessibilityElement &) const = default;
};

class AccessibilityPlatform {
public:
  virtual ~AccessibilityPlatform() = default;
  // Whether the user has let this program use the accessibility service (asked without a
  // prompt).
  virtual bool isProcessTrusted() = 0;
  // The element at a point of the screen (global coordinates); nullopt when none is found or the
  // service fails.
  virtual std::optional<AccessibilityElement> elementAtPosition(float x, float y) = 0;
};

} // namespace platform
