#pragma once

#include "typefill_native/delivery_platform.h"

#include <chrono>
#include <string>

namespace lorvo_native_tools {

// The deliveries of the channel "lorvo_native_tools/autopaste": typing (the same as typefill's)
// and a clipboard paste with fixed pauses instead of confirmations, which logs every pasteboard
// type it saves and restores. Both block the calling thread.
class AutoPasteTextService {
public:
  AutoPasteTextService() = delete;

  static constexpr std::chrono::microseconds kPauseAfterSave{100000};
  static constexpr std::chrono::microseconds kPauseAfterSet{25000};
  static constexpr std::chrono::microseconds kPauseAfterPaste{50000};

  // Types the text at the keyboard focus; true when every event was made and posted.
  static bool paste(const std::string &text, const typefill::DeliveryPlatform &platform);
  // Saves the pasteboard, puts the text on it, posts Command+V and puts the saved contents
  // back; true when Command+V was posted and the pasteboard took the text and its restore.
  static bool pasteViaClipboard(const std::string &text,
                                const typefill::DeliveryPlatform &platform);
};

} // namespace lorvo_native_tools
