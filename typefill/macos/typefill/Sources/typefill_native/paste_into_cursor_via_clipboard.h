#pragma once

#include "typefill_native/delivery_platform.h"
#include "typefill_native/paste_wait.h"

#include <chrono>
#include <string>

namespace typefill {

// Delivers a text through the general pasteboard: saves what it holds, puts the text on it,
// confirms that it shows the text, posts the paste keys of the program in front (Ctrl+V;
// Ctrl+Shift+V in a terminal; Shift+Insert with the text on PRIMARY too where no key pastes
// the clipboard), waits for the sign that the paste was taken (the program in front asking for
// our text after the keystroke) and puts the saved contents back. A paste that was not taken
// leaves the text on the clipboard, for the user to paste by hand. Where no paste keys serve,
// the text is typed. Its waits run the main run loop in short slices, so the pasteboard serves
// the request and other main-thread work goes on meanwhile.
class PasteIntoCursorViaClipboard {
public:
  PasteIntoCursorViaClipboard() = delete;

  static constexpr std::chrono::milliseconds kConfirmTimeout = kPasteConfirmTimeout;
  static constexpr std::chrono::nanoseconds kRunLoopSlice = platform::RunLoopPlatform::kSlice;

  // True when the paste keys were posted, the program in front asked for the text within the
  // timeout and the saved contents went back (or a newer copy of another program was kept, or
  // the program asks the user first and reads the text again later).
  static bool paste(const std::string &text, const DeliveryPlatform &platform);

private:
  static bool preflightPublish(const DeliveryPlatform &platform, std::int64_t previousChangeCount,
                               const std::string &expectedString, std::chrono::nanoseconds timeout);
};

} // namespace typefill
