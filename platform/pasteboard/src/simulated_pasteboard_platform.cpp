/*
 * An in-memory pasteboard for tests. `items_` holds the contents, `changeCount_` rises only in
 * clearContents (which simulateCopy calls), and `writeCalls_` counts every setString and
 * writeItems call, refused ones included. Switches make it refuse strings or item writes, hold a
 * string back until publishPendingString, or report chosen types as late in readItems.
 */
#include "platform/pasteboard/simulated_pasteboard_platform.h"

namespace platform {

// The plain text of the first item that has it; later items are not consulted.
std::optional<std::string> SimulatedPasteboardPlatform::string() const {
  for (const PasteboardItem &item : items_) {
    if (auto data = item.dataForType(kPlainTextType)) {
      return std::string(data->begin(), data->end());
    }
  }
  return std::nullopt;
}

// Records each budget it is given. A type listed in `lateTypes_` is reported late and left out of
// its item. Supplied data is copied and promised types stay promised. An item whose types are all
// late is still added, as an empty item.
PasteboardRead SimulatedPasteboardPlatform::readItems(std::chrono::nanoseconds budget) {
  readBudgets_.push_back(budget);
  PasteboardRead read;
  for (const PasteboardItem &item : items_) {
    PasteboardItem kept;
    for (const auto &representation : item.representations()) {
      if (lateTypes_.count(representation.type) != 0) {
        read.lateTypes.push_back(representation.type);
      } else if (representation.data) {
        kept.setData(representation.type, *representation.data);
      } else {
        kept.setPromised(representation.type);
      }
    }
    read.items.push_back(std::move(kept));
  }
  return read;
}

std::int64_t SimulatedPasteboardPlatform::clearContents() {
  items_.clear();
  pendingString_.reset();
  return ++changeCount_;
}

// Writes the plain text onto the first item, making one if there is none, and keeps any other
// items and types. It does not clear the pasteboard or raise the change count.
bool SimulatedPasteboardPlatform::setString(const std::string &text) {
  ++writeCalls_;
  if (refusesStrings_) {
    return false;
  }
  if (holdsBackStrings_) {
    pendingString_ = text;
    return true;
  }
  if (items_.empty()) {
    items_.emplace_back();
  }
  items_.front().setString(kPlainTextType, text);
  return true;
}

void SimulatedPasteboardPlatform::publishPendingString() {
  if (!pendingString_) {
    return;
  }
  // The string is copied and the pending slot is cleared before publishing, so a second call does
  // nothing.
  const std::string text = *pendingString_;
  pendingString_.reset();
  if (items_.empty()) {
    items_.emplace_back();
  }
  items_.front().setString(kPlainTextType, text);
}

bool SimulatedPasteboardPlatform::writeItems(const std::vector<PasteboardItem> &items) {
  ++writeCalls_;
  if (refusesWrites_) {
    return false;
  }
  // Appends to whatever the pasteboard already holds instead of replacing it.
  items_.insert(items_.end(), items.begin(), items.end());
  return true;
}

void SimulatedPasteboardPlatform::simulateCopy(std::vector<PasteboardItem> items) {
  // Clearing first raises the change count, as a copy by another program does. The new items then
  // replace whatever setString had pending or written.
  clearContents();
  items_ = std::move(items);
}

} // namespace platform
