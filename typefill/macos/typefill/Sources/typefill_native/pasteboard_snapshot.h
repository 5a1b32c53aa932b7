#pragma once

#include "platform/pasteboard/pasteboard_platform.h"
#include "platform/system_log/system_log_platform.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace typefill {

// The saved copy of one pasteboard item.
struct SavedPasteboardItem {
  // The bytes of every kept type that had data.
  std::map<std::string, platform::PasteboardBytes> data;
  // Kept types whose data was not available when saved; never written back.
  std::vector<std::string> promised;
  // The types of `data`, in the order in which the item listed them.
  std::vector<std::string> typeOrder;
};

using SavedPasteboard = std::vector<SavedPasteboardItem>;

struct SnapshotOptions {
  // A type with zero bytes is left out altogether instead of being kept as promised.
  bool skipEmptyData = false;
  // Receives one line per saved and restored type; nullptr for none.
  platform::SystemLogPlatform *detailLog = nullptr;
};

// Saves every item of the pasteboard, in order; an item whose types were all skipped is saved
// empty. Waits at most `budget` for another program that owns the pasteboard; types it does not
// deliver in time are not saved, and one line naming them (types only) goes to `log`.
SavedPasteboard copyPasteboardItemsData(platform::PasteboardPlatform &pasteboard,
                                        std::chrono::nanoseconds budget,
                                        const SnapshotOptions &options,
                                        platform::SystemLogPlatform &log);

// Clears the pasteboard and writes the saved items back in their order; plain text that is valid
// UTF-8 goes back as a string. Does nothing for an empty list. False when the pasteboard refused
// a type or the items.
bool restorePasteboardFromData(const SavedPasteboard &items,
                               platform::PasteboardPlatform &pasteboard,
                               const SnapshotOptions &options);

// The restore step of a paste: writes the saved contents back only while the pasteboard still
// holds what the paste left there (its change count is still `ourChangeCount`, the count after
// the paste's last write), so that a copy the user made meanwhile is kept. A pasteboard that was
// empty before the paste is emptied again. Logs to `log` when it keeps a newer copy or the
// pasteboard refuses the restore; false only in the latter case.
bool restoreIfStillOurs(const SavedPasteboard &items, platform::PasteboardPlatform &pasteboard,
                        std::int64_t ourChangeCount, const SnapshotOptions &options,
                        platform::SystemLogPlatform &log);

} // namespace typefill
