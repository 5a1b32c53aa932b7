#pragma once

#include <QWindow>

namespace platform {

// Qt takes the clipboard with the time of the last X event it handled. When that event was the
// notice of another program's copy, the take carries that program's own time: the server
// accepts it, but the other program ignores the loss of the clipboard (it seems to come from
// before its own copy), goes on believing that it owns the clipboard, and pastes its old
// contents. Changing a property of one of our windows brings back an event with the server's
// time now, which Qt adopts before it takes the clipboard. Runs the event loop until that event
// is handled (a round trip to the server only), at most a short bound. Main thread only.
void adoptServerTime(QWindow &window);

} // namespace platform
