#pragma once

#include "typefill_native/delivery_platform.h"

#include <chrono>
#include <string>

namespace lorvo_native_tools {

// The deliveries of the channel "lorvo_native_tools/autopaste": typing (the same as typefill's)
// and a clipboard paste with fixed pauses before the keystroke, which logs every pasteboard type
// it saves and restores. Every pause and wait runs the main run loop.
class AutoPasteTextService {
public:
  AutoPasteTextService() = delete;

  static constexpr std::chrono::microseconds kPauseAfterSave{100000};
  static constexpr std::chrono::microseconds kPauseAfterSet{25000};
  // The longest wait after the paste keys for the program in front to ask for the text.
  static constexpr std::chrono::milliseconds kPasteTakenTimeout{600};

  // Types the text at the keyboard focus; true when every event was made and posted.
  static bool paste(const std::string &text, const typefill::DeliveryPlatform &platform);
  // Saves the pasteboard, puts the text on it, posts the paste keys of the program in front,
  // waits until that program has asked for the text and puts the saved contents back; true when
  // all of that happened. A paste that was not taken leaves the text on the clipboard. Where no
  // paste keys serve, the text is typed.
  static bool pasteViaClipboard(const std::string &text,
                                const typefill::DeliveryPlatform &platform);
};

} // namespace lorvo_native_tools
