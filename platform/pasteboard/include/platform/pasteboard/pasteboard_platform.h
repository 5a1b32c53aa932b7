#pragma once

#include "platform/pasteboard/pasteboard_item.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What a bounded read of the pasteboard got: the items, and the types that their owner did not
// deliver within the bound (left out of the items).
struct PasteboardRead {
  std::vector<PasteboardItem> items;
  std::vector<std::string> lateTypes;
};

// The general pasteboard (the system clipboard), shared with every other program. Called on the
// main thread.
class PasteboardPlatform {
public:
  // The type of plain text.
  static constexpr const char *kPlainTextType = "text/plain";

  virtual ~PasteboardPlatform() = default;

  // Rises whenever the contents change hands or change (this program's writes, another
  // program's copy); reading never raises it. Only comparisons of counts mean anything.
  virtual std::int64_t changeCount() const = 0;
  // Rises each time contents that this program put on the pasteboard are handed to another
  // program that asked for them: a paste, or the read of a clipboard-history program. Requests
  // for the list of types only do not count. Only comparisons of counts mean anything.
  virtual std::int64_t deliveryCount() const = 0;
  // Starts counting the deliveries of requests that were made from now on by the program that
  // made `programWindow` (on X11: a window of the same client connection), the program in front
  // that a paste goes to; the reads of every other program (a clipboard-history program's) are
  // not counted. A program stamps its request with the time at which it made it (on X11, the
  // server time of the event that led to it), so a request that began before the mark is not
  // counted even when it arrives after it. With `programWindow` 0 (the program in front is not
  // known) any program's request counts, but not one without a time (X11's CurrentTime, as
  // clipboard-history programs send): programs that paste stamp theirs with the key event's time.
  virtual void markRequests(std::uint32_t programWindow) = 0;
  // Deliveries since the latest `markRequests` of requests made after it.
  virtual std::int64_t deliveriesSinceMark() const = 0;
  virtual std::vector<PasteboardItem> items() const = 0;
  // The items, waiting at most `budget` for another program that owns them; types that it does
  // not deliver in time are left out and named in `lateTypes`. Runs the main loop while it
  // waits; never blocks it for longer than a slice.
  virtual PasteboardRead readItems(std::chrono::nanoseconds budget) = 0;
  // The plain text, nullopt when the pasteboard holds none.
  virtual std::optional<std::string> string() const = 0;

  // Empties the pasteboard and takes ownership of it; answers the new change count.
  virtual std::int64_t clearContents() = 0;
  // Puts `text` on the pasteboard as plain text. False when the pasteboard refuses it.
  virtual bool setString(const std::string &text) = 0;
  // Writes the items, in order, after a `clearContents`. False when the pasteboard refuses them.
  virtual bool writeItems(const std::vector<PasteboardItem> &items) = 0;
};

// The X11 PRIMARY selection (the text selected last, which a middle click or Shift+Insert pastes
// in many X programs) as a pasteboard of its own; installed next to the clipboard where the
// window system has one.
struct PrimarySelection {
  std::shared_ptr<PasteboardPlatform> pasteboard;
};

} // namespace platform
