#include "typefill_native/paste_wait.h"

namespace typefill {

PasteMark markPasteboard(platform::PasteboardPlatform &pasteboard, std::uint32_t programWindow,
                         platform::PasteboardPlatform *primary) {
  pasteboard.markRequests(programWindow);
  PasteMark mark{pasteboard.changeCount(), primary, 0};
  if (primary != nullptr) {
    primary->markRequests(programWindow);
    mark.primaryChangeCount = primary->changeCount();
  }
  return mark;
}

std::int64_t requestsSinceMark(const DeliveryPlatform &platform, const PasteMark &mark) {
  return platform.pasteboard->deliveriesSinceMark() +
         (mark.primary != nullptr ? mark.primary->deliveriesSinceMark() : 0);
}

bool awaitPasteTaken(const DeliveryPlatform &platform, const PasteMark &mark,
                     std::chrono::nanoseconds timeout, std::int64_t requests) {
  const platform::PasteboardPlatform &pasteboard = *platform.pasteboard;
  const platform::PasteboardPlatform *primary = mark.primary;
  const auto deadline = platform.clock->now() + timeout;
  for (;;) {
    const std::int64_t asked = requestsSinceMark(platform, mark);
    if (asked >= requests) {
      return true;
    }
    const bool allTaken = pasteboard.changeCount() > mark.ourChangeCount &&
                          (primary == nullptr || primary->changeCount() > mark.primaryChangeCount);
    if (allTaken || platform.clock->now() >= deadline) {
      return asked > 0;
    }
    platform.runLoop->runOnce(platform::RunLoopPlatform::kSlice);
  }
}

} // namespace typefill
