#include "zorpa_utils/pause.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

using zorpa_utils::Pause;

TEST(Pause, StaysPausedUntilTheLastHoldEndsWhicheverWayItEnds) {
  Pause pause;
  const Pause copy = pause; // a caller's copy of the owner's switch
  EXPECT_FALSE(pause.isPaused());
  std::optional<Pause::Hold> first = copy.hold();
  Pause::Hold second = pause.hold();
  EXPECT_TRUE(pause.isPaused());
  first.reset();
  EXPECT_TRUE(pause.isPaused()) << "the second hold still pauses";
  Pause::Hold moved = std::move(second);
  second.release(); // a moved-from hold holds nothing
  EXPECT_TRUE(pause.isPaused());
  moved.release();
  moved.release();
  EXPECT_FALSE(copy.isPaused());

  Pause::Hold replaced = pause.hold();
  replaced = Pause::Hold(); // assigning releases what it held
  EXPECT_FALSE(pause.isPaused());
}

} // namespace
