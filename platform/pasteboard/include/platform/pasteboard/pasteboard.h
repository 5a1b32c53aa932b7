#pragma once

#include "platform/pasteboard/pasteboard_item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The general pasteboard (the system clipboard), shared with every other program. Called on the
// main thread.
class Pasteboard {
public:
  // The type of plain text.
  static constexpr const char *kPlainTextType = "text/plain";

  virtual ~Pasteboard() = default;

  // Rises whenever the contents change hands or change. Only comparisons of counts mean anything.
  virtual std::int64_t changeCount() const = 0;
  virtual std::vector<PasteboardItem> items() const = 0;
  // The plain text, nullopt when the pasteboard holds none.
  virtual std::optional<std::string> string() const = 0;

  // Empties the pasteboard and takes ownership of it; answers the new change count.
  virtual std::int64_t clearContents() = 0;
  // Puts `text` on the pasteboard as plain text. False when the pasteboard refuses it.
  virtual bool setString(const std::string &text) = 0;
  // Writes the items, in order, after a `clearContents`. False when the pasteboard refuses them.
  virtual bool writeItems(const std::vector<PasteboardItem> &items) = 0;
};

} // namespace platform
