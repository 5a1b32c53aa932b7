#pragma once

#include <string>

namespace platform {

// Puts `text` on the general pasteboard as plain text, through the pasteboard service installed
// in the engine's service registry. Throws std::runtime_error when no pasteboard service is
// installed or the pasteboard refuses the text. Main thread.
void copyTextToPasteboard(const std::string &text);

} // namespace platform
