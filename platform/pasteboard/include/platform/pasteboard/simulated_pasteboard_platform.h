#pragma once

#include "platform/pasteboard/pasteboard_platform.h"

#include <functional>
#include <set>

namespace platform {

// A pasteboard in memory. Tests fill it as another program would, make it refuse writes, and
// read what the code under test left on it.
class SimulatedPasteboardPlatform : public PasteboardPlatform {
public:
  std::int64_t changeCount() const override { return changeCount_; }
  std::int64_t deliveryCount() const override { return deliveryCount_; }
  void markRequests(std::uint32_t programWindow) override {
    deliveriesSinceMark_ = 0;
    markedWindow_ = programWindow;
  }
  std::int64_t deliveriesSinceMark() const override { return deliveriesSinceMark_; }
  std::vector<PasteboardItem> items() const override { return items_; }
  PasteboardRead readItems(std::chrono::nanoseconds budget) override;
  std::optional<std::string> string() const override;
  std::int64_t clearContents() override;
  bool setString(const std::string &text) override;
  bool writeItems(const std::vector<PasteboardItem> &items) override;

  // What another program does when it copies: new contents, a new change count.
  void simulateCopy(std::vector<PasteboardItem> items);
  // A change that leaves the contents as they are (a program touching the pasteboard).
  void bumpChangeCount() { ++changeCount_; }
  // Another program asks for the contents and gets them: a paste, or a clipboard-history read.
  // `madeBeforeMark`: the request was made before the latest mark and arrives only now.
  // `byProgramInFront`: false for a program other than the one the latest mark named (when it
  // named one).
  void simulateDelivery(bool madeBeforeMark = false, bool byProgramInFront = true) {
    ++deliveryCount_;
    if (!madeBeforeMark && (byProgramInFront || markedWindow_ == 0)) {
      ++deliveriesSinceMark_;
    }
  }
  // The window that the latest mark named.
  std::uint32_t markedWindow() const { return markedWindow_; }
  // The owner of these types does not deliver them: a bounded read reports them late.
  void setLateTypes(std::set<std::string> types) { lateTypes_ = std::move(types); }
  // The budget of every bounded read, in order.
  const std::vector<std::chrono::nanoseconds> &readBudgets() const { return readBudgets_; }

  void setRefusesStrings(bool refuses) { refusesStrings_ = refuses; }
  void setRefusesWrites(bool refuses) { refusesWrites_ = refuses; }
  // While set, a string that was set does not show in `string()` (a pasteboard that publishes
  // late); `publishPendingString` shows it.
  void setHoldsBackStrings(bool holds) { holdsBackStrings_ = holds; }
  void publishPendingString();

  // Number of `setString` and `writeItems` calls, refused ones included.
  int writeCalls() const { return writeCalls_; }

private:
  std::vector<PasteboardItem> items_;
  std::optional<std::string> pendingString_;
  std::set<std::string> lateTypes_;
  std::vector<std::chrono::nanoseconds> readBudgets_;
  std::int64_t changeCount_ = 0;
  std::int64_t deliveryCount_ = 0;
  std::int64_t deliveriesSinceMark_ = 0;
  std::uint32_t markedWindow_ = 0;
  bool refusesStrings_ = false;
  bool refusesWrites_ = false;
  bool holdsBackStrings_ = false;
  int writeCalls_ = 0;
};

} // namespace platform
