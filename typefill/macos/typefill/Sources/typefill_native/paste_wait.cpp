#include "typefill_native/paste_wait.h"

namespace typefill {

PasteMark markPasteboard(platform::PasteboardPlatform &pasteboard) {
  pasteboard.markRequests();
  return {pasteboard.changeCount()};
}

bool awaitPasteTaken(const DeliveryPlatform &platform, const PasteMark &mark,
                     std::chrono::nanoseconds timeout) {
  const platform::PasteboardPlatform &pasteboard = *platform.pasteboard;
  const auto deadline = platform.clock->now() + timeout;
  for (;;) {
    if (pasteboard.deliveriesSinceMark() > 0) {
      return true;
    }
    const auto now = platform.clock->now();
    if (pasteboard.changeCount() > mark.ourChangeCount || now >= deadline) {
      return false;
    }
    platform.runLoop->runOnce(platform::RunLoopPlatform::kSlice);
  }
}

} // namespace typefill
