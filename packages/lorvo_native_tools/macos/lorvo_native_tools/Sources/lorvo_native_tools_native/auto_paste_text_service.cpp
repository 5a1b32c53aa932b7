#include "lorvo_native_tools_native/auto_paste_text_service.h"

#include "typefill_native/delivery_log.h"
#include "typefill_native/paste_into_cursor.h"
#include "typefill_native/paste_keys.h"
#include "typefill_native/paste_target.h"
#include "typefill_native/paste_wait.h"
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
  if (text.empty()) {
    return true;
  }
  const typefill::PasteTarget target = typefill::pasteTargetOf(platform);
  if (target.program.pasteKeys == platform::PasteKeys::TypeInstead) {
    return paste(text, platform);
  }
  platform::PasteboardPlatform &pasteboard = *platform.pasteboard;
  platform::SystemLogPlatform &log = *platform.log;
  const typefill::SnapshotOptions options{.skipEmptyData = true, .detailLog = platform.log.get()};
  const typefill::SavedPasteboard saved =
      typefill::copyPasteboardItemsData(pasteboard, typefill::kPasteConfirmTimeout, options, log);
  typefill::PrimarySelectionShare primary(platform, target, options);
  platform.runLoop->runFor(kPauseAfterSave);

  // The restore happens only while the pasteboard still holds what this paste put there.
  std::int64_t ourCount = pasteboard.clearContents();
  auto fail = [&](const char *line) {
    log.write(line);
    primary.restore();
    typefill::restoreIfStillOurs(saved, pasteboard, ourCount, options, log);
    return false;
  };
  if (!pasteboard.setString(text) || !primary.publish(text)) {
    return fail(logline::kStringRefused);
  }
  ourCount = pasteboard.changeCount();
  // The pasteboard serves a clipboard-history program's read of the new contents meanwhile;
  // that read is counted here and is not the paste.
  platform.runLoop->runFor(kPauseAfterSet);
  const typefill::PasteMark mark =
      typefill::markPasteboard(pasteboard, target.window, primary.selection());
  if (mark.ourChangeCount != ourCount) {
    // Another program copied during the pause: Command+V would paste its contents.
    return fail(logline::kPublishNotConfirmed);
  }

  if (const char *failure = typefill::postPasteKeys(platform, target.program.pasteKeys)) {
    return fail(failure);
  }
  // Our text stays on the pasteboard until the program in front has asked for it, and after a
  // paste that it did not take, for the user to paste by hand.
  if (!typefill::awaitPasteTaken(platform, mark, kPasteTakenTimeout,
                                 typefill::requestsOfPaste(target, text))) {
    log.write(logline::kPostPasteNotObserved);
    return false;
  }
  primary.restore();
  if (typefill::keepsTextAfterPaste(target, text)) {
    return true;
  }
  return typefill::restoreIfStillOurs(saved, pasteboard, ourCount, options, log);
}

} // namespace lorvo_native_tools
