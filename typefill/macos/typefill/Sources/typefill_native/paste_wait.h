#pragma once

#include "typefill_native/delivery_platform.h"

#include <chrono>
#include <cstdint>

namespace typefill {

// How long a clipboard paste waits for the pasteboard to show the text, for the paste to be
// taken, and for another program's contents when it saves them.
constexpr std::chrono::milliseconds kPasteConfirmTimeout{600};

// Where a pasteboard stands when the paste keystroke is posted.
struct PasteMark {
  // The change count after our last write: a higher count means another program copied.
  std::int64_t ourChangeCount = 0;
  // The PRIMARY selection, when the paste keys read it (nullptr otherwise), and its count.
  platform::PasteboardPlatform *primary = nullptr;
  std::int64_t primaryChangeCount = 0;
};

// Marks the pasteboard's requests (and PRIMARY's, when given): only a request made after this by
// the program that made `programWindow` (the program in front; 0 when not known) is the paste.
// A clipboard-history program reads every new owner at once; its read is never taken for the
// paste: it comes from another program, and was made before the mark even when it arrives
// later.
PasteMark markPasteboard(platform::PasteboardPlatform &pasteboard, std::uint32_t programWindow,
                         platform::PasteboardPlatform *primary = nullptr);

// The requests of the program in front since `mark`, on the marked selections together.
std::int64_t requestsSinceMark(const DeliveryPlatform &platform, const PasteMark &mark);

// Waits until the program in front has taken the paste, that is until our contents were handed
// to it on its request after `mark` (`requests` times); runs the run loop in slices meanwhile, so
// the pasteboard can serve the request. Ends early, answering whether it asked at all, when other
// programs took every marked selection (the paste can then no longer get our text). After
// `timeout`, answers whether it asked at all.
bool awaitPasteTaken(const DeliveryPlatform &platform, const PasteMark &mark,
                     std::chrono::nanoseconds timeout, std::int64_t requests = 1);

} // namespace typefill
