#include "typefill_native/paste_into_cursor_via_clipboard.h"

#include "typefill_native/delivery_log.h"
#include "typefill_native/paste_into_cursor.h"
#include "typefill_native/paste_keys.h"
#include "typefill_native/paste_target.h"
#include "typefill_native/paste_wait.h"
#include "typefill_native/pasteboard_snapshot.h"

#include <vector>

namespace typefill {

bool PasteIntoCursorViaClipboard::paste(const std::string &text, const DeliveryPlatform &platform) {
  if (text.empty()) {
    return true;
  }
  const PasteTarget target = pasteTargetOf(platform);
  if (target.program.pasteKeys == platform::PasteKeys::TypeInstead) {
    return PasteIntoCursor::paste(text, platform);
  }
  platform::PasteboardPlatform &pasteboard = *platform.pasteboard;
  platform::SystemLogPlatform &log = *platform.log;
  const SnapshotOptions options{};
  const SavedPasteboard saved =
      copyPasteboardItemsData(pasteboard, kPasteConfirmTimeout, options, log);
  PrimarySelectionShare primary(platform, target, options);
  const std::int64_t oldCount = pasteboard.changeCount();
  // What the pasteboard counts while it holds what this paste put there; the restore happens
  // only while it still does.
  std::int64_t ourCount = pasteboard.clearContents();
  // Every failure before the keystroke puts the saved contents back before it answers false.
  auto fail = [&](const char *line) {
    log.write(line);
    primary.restore();
    restoreIfStillOurs(saved, pasteboard, ourCount, options, log);
    return false;
  };

  if (!pasteboard.setString(text)) {
    return fail(logline::kStringRefused);
  }
  ourCount = pasteboard.changeCount();
  if (!preflightPublish(platform, oldCount, text, kConfirmTimeout)) {
    return fail(logline::kPublishNotConfirmed);
  }
  if (!primary.publish(text)) {
    return fail(logline::kStringRefused);
  }
  // Only the program in front's request after the keystroke is the paste; reads of our text by
  // other programs (a clipboard-history program reads every new owner at once) are not.
  const PasteMark mark = markPasteboard(pasteboard, target.window, primary.selection());

  if (const char *failure = postPasteKeys(platform, target.program.pasteKeys)) {
    return fail(failure);
  }

  if (!awaitPasteTaken(platform, mark, kConfirmTimeout, requestsOfPaste(target, text))) {
    // The text stays where the user can paste it by hand.
    log.write(logline::kPostPasteNotObserved);
    return false;
  }
  primary.restore();
  if (keepsTextAfterPaste(target, text)) {
    return true;
  }
  return restoreIfStillOurs(saved, pasteboard, mark.ourChangeCount, options, log);
}

bool PasteIntoCursorViaClipboard::preflightPublish(const DeliveryPlatform &platform,
                                                   std::int64_t previousChangeCount,
                                                   const std::string &expectedString,
                                                   std::chrono::nanoseconds timeout) {
  const platform::PasteboardPlatform &pasteboard = *platform.pasteboard;
  auto ok = [&] {
    return pasteboard.changeCount() > previousChangeCount && pasteboard.string() == expectedString;
  };
  const auto start = platform.clock->now();
  if (ok()) {
    return true;
  }
  const auto deadline = start + timeout;
  while (platform.clock->now() < deadline) {
    platform.runLoop->runOnce(kRunLoopSlice);
    if (ok()) {
      return true;
    }
  }
  return false;
}

} // namespace typefill
