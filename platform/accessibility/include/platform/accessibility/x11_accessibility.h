#pragma once

#include "platform/accessibility/accessibility.h"

#include <memory>

namespace platform {

// The X11 backend: the element is the window under the point, its process the _NET_WM_PID that
// the window (or the client window inside it) announces.
std::shared_ptr<Accessibility> makeX11Accessibility();

} // namespace platform
