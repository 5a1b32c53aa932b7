/*
 * Hands the transcript to the platform: the clipboard through the pasteboard helper, and both
 * cursor deliveries through the installed typefill platform, whose bool answer tells whether the
 * paste was taken.
 */
#include "blocs/dictation/text_delivery.h"

#include "platform/pasteboard/copy_text.h"
#include "typefill/typefill_platform.h"

namespace lorvo_app {

void SystemTextDelivery::setClipboardText(const std::string &text) {
  platform::copyTextToPasteboard(text);
}

QCoro::Task<bool> SystemTextDelivery::pasteIntoCursorViaClipboard(std::string text) {
  return typefill::TypefillPlatform::installed()->pasteIntoCursorViaClipboard(std::move(text));
}

QCoro::Task<bool> SystemTextDelivery::pasteIntoCursor(std::string text) {
  return typefill::TypefillPlatform::installed()->pasteIntoCursor(std::move(text));
}

} // namespace lorvo_app
