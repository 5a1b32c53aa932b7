#pragma once

#include "platform/pasteboard/pasteboard.h"

#include <memory>

namespace platform {

// The system clipboard of the desktop session (through Qt's clipboard; X11 under the xcb
// platform). Needs a QGuiApplication.
std::shared_ptr<Pasteboard> makeSystemPasteboard();

} // namespace platform
