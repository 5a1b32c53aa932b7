#pragma once

#include "platform/accessibility/accessibility_platform.h"
#include "platform/desktop_session/desktop_session.h"

#include <memory>
#include <string>

namespace platform {

// The X11 backend: the element is the window under the point, its process the _NET_WM_PID that
// the window (or the client window inside it) announces. The program is trusted while its keys
// reach other programs: the same check as the accessibility permission (the server offers XTest,
// and the session is no Wayland session). `displayName`: empty for $DISPLAY.
std::shared_ptr<AccessibilityPlatform>
makeX11AccessibilityPlatform(const std::string &displayName = {},
                             DesktopSession session = DesktopSession::ofThisProcess());

} // namespace platform
