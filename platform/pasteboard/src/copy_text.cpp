/*
 * Puts text on the pasteboard service found in the global registry, and turns a missing service or
 * a refused write into a std::runtime_error.
 */
#include "platform/pasteboard/copy_text.h"

#include "platform/pasteboard/pasteboard_platform.h"

#include "engine/service_registry.h"

#include <stdexcept>

namespace platform {

void copyTextToPasteboard(const std::string &text) {
  auto pasteboard = engine::ServiceRegistry::global().find<PasteboardPlatform>();
  if (!pasteboard) {
    throw std::runtime_error("no pasteboard service is installed");
  }
  if (!pasteboard->setString(text)) {
    throw std::runtime_error("the clipboard refused the text");
  }
}

} // namespace platform
