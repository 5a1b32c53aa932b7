/*
 * Checks the order in which windows are searched, a window without a process, misses, failure, and
 * the query log.
 */
#include "platform/accessibility/simulated_accessibility_platform.h"

#include <gtest/gtest.h>

namespace {

TEST(SimulatedAccessibilityPlatform, FirstWindowHoldingThePointAnswers) {
  platform::SimulatedAccessibilityPlatform ax;
  ax.addWindow({0, 0, 100, 100, 10});
  ax.addWindow({50, 50, 100, 100, 20});
  ax.addWindow({300, 0, 10, 10, std::nullopt});
  // (60,60) lies in both of the first two windows; the first one added answers with 10.
  EXPECT_EQ(ax.elementAtPosition(60, 60), platform::AccessibilityElement{10});
  EXPECT_EQ(ax.elementAtPosition(120, 120), platform::AccessibilityElement{20});
  EXPECT_EQ(ax.elementAtPosition(305, 5), platform::AccessibilityElement{std::nullopt});
  EXPECT_EQ(ax.elementAtPosition(200, 5), std::nullopt);
  ax.setFailing(true);
  EXPECT_EQ(ax.elementAtPosition(60, 60), std::nullopt);
  // Five queries are logged, including the one made while failing.
  EXPECT_EQ(ax.queries().size(), 5u);
}

} // namespace
