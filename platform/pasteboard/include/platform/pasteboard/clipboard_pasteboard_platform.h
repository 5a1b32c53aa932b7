#pragma once

#include "platform/pasteboard/pasteboard_platform.h"

#include <memory>

namespace platform {

class ClockPlatform;
class RunLoopPlatform;

// The system clipboard of the desktop session (through Qt's clipboard; X11 under the xcb
// platform). Needs a QGuiApplication. The contents of other programs are read over a connection
// of its own, waiting on `runLoop` and `clock`.
std::shared_ptr<PasteboardPlatform>
makeClipboardPasteboardPlatform(std::shared_ptr<RunLoopPlatform> runLoop,
                                std::shared_ptr<const ClockPlatform> clock);

// The PRIMARY selection of the desktop session, the same way.
std::shared_ptr<PasteboardPlatform>
makePrimarySelectionPasteboardPlatform(std::shared_ptr<RunLoopPlatform> runLoop,
                                       std::shared_ptr<const ClockPlatform> clock);

} // namespace platform
