#pragma once

#include <string>

struct _XDisplay;

namespace platform {

// Opens a connection to `displayName` (empty: $DISPLAY), retrying for up to ten seconds while
// the server refuses or resets new connections (a server busy with many clients does so for
// seconds, also by refusing a connection's setup); nullptr at once when there is no server (no
// local socket for the display, or an error that says so), or when it cannot be opened in that
// time.
_XDisplay *openX11Display(const std::string &displayName);

} // namespace platform
