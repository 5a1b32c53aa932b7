#pragma once

#include <string>

struct _XDisplay;

namespace platform {

// Opens a connection to `displayName` (empty: $DISPLAY), retrying for up to two seconds while
// the server refuses or resets new connections; nullptr when it cannot be opened.
_XDisplay *openX11Display(const std::string &displayName);

} // namespace platform
