#pragma once

#include <string>

struct _XDisplay;

namespace platform {

// Opens a connection to `displayName` (empty: $DISPLAY), retrying for up to ten seconds while
// the server refuses or resets new connections (a server busy with many clients does so for
// seconds); nullptr at once when there is no server, or when it cannot be opened in that time.
_XDisplay *openX11Display(const std::string &displayName);

} // namespace platform
