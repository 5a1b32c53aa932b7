#pragma once

#include "typefill_native/delivery_platform.h"
#include "typefill_native/pasteboard_snapshot.h"

#include "platform/target_program/target_program.h"

#include <cstdint>
#include <string>

namespace typefill {

// The program in front, as a clipboard paste sees it.
struct PasteTarget {
  platform::TargetProgram program;
  // Its top-level window, whose client's requests are the paste; 0 when not known.
  std::uint32_t window = 0;
};

// The program whose window has the focus now. Without a way to learn it: Ctrl+V, any requester.
// Paste keys that paste PRIMARY need the PRIMARY selection; without one the text is typed.
PasteTarget pasteTargetOf(const DeliveryPlatform &platform);

// Whether the clipboard has to keep the text after the paste: a program that asks the user about
// a text with line breaks reads it again only once they confirm.
bool keepsTextAfterPaste(const PasteTarget &target, const std::string &text);

// How many requests of the program in front the paste waits for before it puts the saved
// contents back: a program that reads the text to check it reads it again to paste it (unless
// it asks the user first: then the text stays).
int requestsOfPaste(const PasteTarget &target, const std::string &text);

// The PRIMARY selection's share of a paste whose keys paste PRIMARY: it holds the text as well
// while the paste runs, and what it held before goes back afterwards. Does nothing for other
// paste keys.
class PrimarySelectionShare {
public:
  PrimarySelectionShare(const DeliveryPlatform &platform, const PasteTarget &target,
                        const SnapshotOptions &options);

  // The selection the paste keys read, nullptr when they do not read PRIMARY.
  platform::PasteboardPlatform *selection() const { return selection_; }
  // Saves what PRIMARY holds and puts `text` there; true when it holds the text (or is not
  // used).
  bool publish(const std::string &text);
  // Puts the saved contents back while PRIMARY still holds the text.
  void restore();

private:
  platform::PasteboardPlatform *selection_ = nullptr;
  platform::SystemLogPlatform &log_;
  SnapshotOptions options_;
  SavedPasteboard saved_;
  std::int64_t ourCount_ = 0;
};

} // namespace typefill
