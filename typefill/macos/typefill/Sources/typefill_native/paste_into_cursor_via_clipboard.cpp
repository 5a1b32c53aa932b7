#include "typefill_native/paste_into_cursor_via_clipboard.h"

#include "typefill_native/command_v.h"
#include "typefill_native/delivery_log.h"
#include "typefill_native/pasteboard_snapshot.h"

#include <vector>

namespace typefill {

bool PasteIntoCursorViaClipboard::paste(const std::string &text, const DeliveryPlatform &platform) {
  if (text.empty()) {
    return true;
  }
  platform::Pasteboard &pasteboard = *platform.pasteboard;
  platform::SystemLog &log = *platform.log;
  const SnapshotOptions options{};
  const SavedPasteboard saved = copyPasteboardItemsData(pasteboard, options);
  const std::int64_t oldCount = pasteboard.changeCount();
  pasteboard.clearContents();

  // What this paste left on the pasteboard; the restore happens only while it is still there.
  std::vector<platform::PasteboardItem> left = pasteboard.items();
  // Every failure puts the saved contents back before it answers false.
  auto fail = [&](const char *line) {
    log.write(line);
    restoreIfStillOurs(saved, pasteboard, left, options, log);
    return false;
  };

  if (!pasteboard.setString(text)) {
    return fail(logline::kStringRefused);
  }
  left = pasteboard.items();
  if (!preflightPublish(platform, oldCount, text, kConfirmTimeout)) {
    return fail(logline::kPublishNotConfirmed);
  }
  // Now that the pasteboard shows the text, this is what the paste left there.
  left = pasteboard.items();
  const std::int64_t pasteCount = pasteboard.changeCount();

  if (const char *failure = postCommandV(platform)) {
    return fail(failure);
  }

  if (!awaitChangeAbove(platform, pasteCount)) {
    restoreIfStillOurs(saved, pasteboard, left, options, log);
    log.write(logline::kPostPasteNotObserved);
    return false;
  }
  return restoreIfStillOurs(saved, pasteboard, left, options, log);
}

bool PasteIntoCursorViaClipboard::preflightPublish(const DeliveryPlatform &platform,
                                                   std::int64_t previousChangeCount,
                                                   const std::string &expectedString,
                                                   std::chrono::nanoseconds timeout) {
  const platform::Pasteboard &pasteboard = *platform.pasteboard;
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

bool PasteIntoCursorViaClipboard::awaitChangeAbove(const DeliveryPlatform &platform,
                                                   std::int64_t pasteCount) {
  const platform::Pasteboard &pasteboard = *platform.pasteboard;
  if (pasteboard.changeCount() > pasteCount) {
    return true;
  }
  const auto deadline = platform.clock->now() + kConfirmTimeout;
  while (platform.clock->now() < deadline) {
    platform.runLoop->runOnce(kRunLoopSlice);
    if (pasteboard.changeCount() > pasteCount) {
      return true;
    }
  }
  return false;
}

} // namespace typefill
