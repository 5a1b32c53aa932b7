/*
 * Implements the two autopaste deliveries. Typing goes straight to PasteIntoCursor. The clipboard
 * path saves the pasteboard, clears it, puts the text on it, posts Command+V and restores the
 * saved items, with fixed sleeps between the steps. Every restore, including the one after a
 * failure, goes through restoreIfStillOurs with `left`, the items this paste last left on the
 * pasteboard.
 */
#include "lorvo_native_tools/auto_paste_text_service.h"

#include "typefill_native/command_v.h"
#include "typefill_native/delivery_log.h"
#include "typefill_native/paste_into_cursor.h"
#include "typefill_native/pasteboard_snapshot.h"

#include <vector>

namespace lorvo_native_tools {

namespace logline = typefill::logline;

bool AutoPasteTextService::paste(const std::string &text,
                                 const typefill::DeliveryPlatform &platform) {
  return typefill::PasteIntoCursor::paste(text, platform);
}

bool AutoPasteTextService::pasteViaClipboard(const std::string &text,
                                             const typefill::DeliveryPlatform &platform) {
  // Empty text counts as delivered, and the pasteboard is never touched.
  if (text.empty()) {
    return true;
  }
  platform::Pasteboard &pasteboard = *platform.pasteboard;
  platform::SystemLog &log = *platform.log;
  const typefill::SnapshotOptions options{.skipEmptyData = true, .detailLog = platform.log.get()};
  const typefill::SavedPasteboard saved = typefill::copyPasteboardItemsData(pasteboard, options);
  platform.sleeper->sleepFor(kPauseAfterSave);

  pasteboard.clearContents();
  // What this paste left on the pasteboard; the restore happens only while it is still there.
  std::vector<platform::PasteboardItem> left = pasteboard.items();
  auto fail = [&](const char *line) {
    log.write(line);
    typefill::restoreIfStillOurs(saved, pasteboard, left, options, log);
    return false;
  };
  // When setString refuses, fail still restores, comparing against the items read right after
  // clearing.
  if (!pasteboard.setString(text)) {
    return fail(logline::kStringRefused);
  }
  // Refreshed after setString, so the final restore compares against the pasteboard holding the
  // text rather than the cleared one.
  left = pasteboard.items();
  platform.sleeper->sleepFor(kPauseAfterSet);

  // A non-null result is the log line describing the failure. It is written before the saved items
  // are put back.
  if (const char *failure = postCommandV(platform)) {
    return fail(failure);
  }
  platform.sleeper->sleepFor(kPauseAfterPaste);

  return typefill::restoreIfStillOurs(saved, pasteboard, left, options, log);
}

} // namespace lorvo_native_tools
