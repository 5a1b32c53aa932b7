#pragma once

#include "platform/target_program/target_program.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// The top-level window of the program that has the keyboard focus.
struct FocusedWindow {
  // The window that carries WM_CLASS (the program's own top-level window, not the window
  // manager's frame around it nor a child inside it).
  std::uint32_t window = 0;
  WindowClass windowClass;

  bool operator==(const FocusedWindow &) const = default;
};

// Which program's window has the keyboard focus. Called on the main thread.
class FocusedWindowPlatform {
public:
  virtual ~FocusedWindowPlatform() = default;
  // nullopt when no program's window has the focus (or the window system cannot say).
  virtual std::optional<FocusedWindow> focusedWindow() = 0;
};

// Reads the focus from the X server of `displayName` (empty: $DISPLAY) over a connection of its
// own, opened at the first question (without a server there is no focused window).
std::shared_ptr<FocusedWindowPlatform> makeX11FocusedWindowPlatform(const std::string &displayName);

// Answers what a test put there.
class SimulatedFocusedWindowPlatform : public FocusedWindowPlatform {
public:
  std::optional<FocusedWindow> focusedWindow() override { return focused; }
  std::optional<FocusedWindow> focused;
};

} // namespace platform
