#pragma once

#include "typefill_native/delivery_platform.h"

#include <chrono>
#include <string>

namespace typefill {

// Delivers a text through the general pasteboard: saves what it holds, puts the text on it,
// confirms that it shows the text, posts Command+V, waits for the sign that the paste was taken
// and puts the saved contents back. Its waits run the main run loop in short slices, so other
// main-thread work goes on meanwhile.
class PasteIntoCursorViaClipboard {
public:
  PasteIntoCursorViaClipboard() = delete;

  static constexpr std::chrono::milliseconds kConfirmTimeout{600};
  static constexpr std::chrono::nanoseconds kRunLoopSlice{std::chrono::nanoseconds(1'000'000'000) /
                                                          240};

  // True when Command+V was posted and the pasteboard changed afterwards within the timeout.
  static bool paste(const std::string &text, const DeliveryPlatform &platform);

private:
  static bool preflightPublish(const DeliveryPlatform &platform, std::int64_t previousChangeCount,
                               const std::string &expectedString, std::chrono::nanoseconds timeout);
  static bool awaitChangeAbove(const DeliveryPlatform &platform, std::int64_t pasteCount);
};

} // namespace typefill
