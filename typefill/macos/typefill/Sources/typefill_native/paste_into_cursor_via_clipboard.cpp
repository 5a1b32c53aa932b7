#include "typefill_native/paste_into_cursor_via_clipboard.h"

#include "typefill_native/command_v.h"
#include "typefill_native/delivery_log.h"
#include "typefill_native/paste_wait.h"
#include "typefill_native/pasteboard_snapshot.h"

#include <vector>

namespace typefill {

bool PasteIntoCursorViaClipboard::paste(const std::string &text, const DeliveryPlatform &platform) {
  if (text.empty()) {
    return true;
  }
  platform::PasteboardPlatform &pasteboard = *platform.pasteboard;
  platform::SystemLogPlatform &log = *platform.log;
  const SnapshotOptions options{};
  const SavedPasteboard saved =
      copyPasteboardItemsData(pasteboard, kPasteConfirmTimeout, options, log);
  const std::int64_t oldCount = pasteboard.changeCount();
  // What the pasteboard counts while it holds what this paste put there; the restore happens
  // only while it still does.
  std::int64_t ourCount = pasteboard.clearContents();
  // Every failure puts the saved contents back before it answers false.
  auto fail = [&](const char *line) {
    log.write(line);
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
  // Reads of our text so far (a clipboard-history program reads every new owner at once) are
  // not the paste: only a request after the keystroke is.
  const PasteMark mark = markPasteboard(pasteboard);

  if (const char *failure = postCommandV(platform)) {
    return fail(failure);
  }

  if (!awaitPasteTaken(platform, mark, kConfirmTimeout)) {
    restoreIfStillOurs(saved, pasteboard, mark.ourChangeCount, options, log);
    log.write(logline::kPostPasteNotObserved);
    return false;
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
