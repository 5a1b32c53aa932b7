/*
 * Checks the PasteboardItem rules for order, replacement and empty types, and the simulated
 * pasteboard's change count, refusals, held-back strings and write count.
 */
#include "platform/pasteboard/simulated_pasteboard_platform.h"

#include <gtest/gtest.h>

namespace {

using platform::PasteboardBytes;
using platform::PasteboardItem;
using platform::SimulatedPasteboardPlatform;

PasteboardBytes bytes(const std::string &s) {
  return PasteboardBytes(s.begin(), s.end());
}

TEST(PasteboardItem, KeepsTypeOrderReplacesInPlaceAndRefusesEmptyTypes) {
  PasteboardItem item;
  EXPECT_TRUE(item.setString("text/plain", "a"));
  EXPECT_TRUE(item.setData("text/html", bytes("<b>a</b>")));
  EXPECT_TRUE(item.setPromised("image/png"));
  // "b" replaces "a" and stays first in the order. The empty type that follows is refused and
  // never listed.
  EXPECT_TRUE(item.setString("text/plain", "b"));
  EXPECT_FALSE(item.setData("", bytes("x")));
  EXPECT_EQ(item.types(), (std::vector<std::string>{"text/plain", "text/html", "image/png"}));
  EXPECT_EQ(item.dataForType("text/plain"), bytes("b"));
  // A promised type reads as no data, just like a type that was never set.
  EXPECT_EQ(item.dataForType("image/png"), std::nullopt);
  EXPECT_EQ(item.dataForType("text/rtf"), std::nullopt);
}

TEST(SimulatedPasteboardPlatform, CountRisesOnClearAndOnCopiesOfOthersOnly) {
  SimulatedPasteboardPlatform pasteboard;
  // Clearing gives 1, and setString leaves the count at 1, as a copy of one's own does.
  EXPECT_EQ(pasteboard.clearContents(), 1);
  EXPECT_TRUE(pasteboard.setString("hello"));
  EXPECT_EQ(pasteboard.changeCount(), 1);
  EXPECT_EQ(pasteboard.string(), "hello");

  PasteboardItem copied;
  copied.setString("text/plain", "other");
  // simulateCopy clears before it replaces the items, so the count goes from 1 to 2.
  pasteboard.simulateCopy({copied});
  EXPECT_EQ(pasteboard.changeCount(), 2);
  EXPECT_EQ(pasteboard.string(), "other");
  // Bumping raises the count to 3 and leaves the contents alone.
  pasteboard.bumpChangeCount();
  EXPECT_EQ(pasteboard.changeCount(), 3);
  EXPECT_EQ(pasteboard.string(), "other");
}

TEST(SimulatedPasteboardPlatform, RefusalsAndLatePublication) {
  SimulatedPasteboardPlatform pasteboard;
  pasteboard.setRefusesStrings(true);
  EXPECT_FALSE(pasteboard.setString("x"));
  EXPECT_EQ(pasteboard.string(), std::nullopt);
  pasteboard.setRefusesStrings(false);

  pasteboard.setHoldsBackStrings(true);
  // The held-back string is accepted yet stays invisible until it is published.
  EXPECT_TRUE(pasteboard.setString("late"));
  EXPECT_EQ(pasteboard.string(), std::nullopt);
  pasteboard.publishPendingString();
  EXPECT_EQ(pasteboard.string(), "late");

  pasteboard.setRefusesWrites(true);
  PasteboardItem item;
  item.setString("text/plain", "w");
  EXPECT_FALSE(pasteboard.writeItems({item}));
  // Three write calls are counted: the refused "x", the held-back "late" and the refused
  // writeItems. A refusal still counts as a call.
  EXPECT_EQ(pasteboard.writeCalls(), 3);
}

} // namespace
