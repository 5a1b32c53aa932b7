/*
 * Checks the linear mapping of single readings, smoothing over the stored smoothed history, and
 * the history bound.
 */
#include "lorvo_native_tools/audio_recorder/amplitude_calculator.h"

#include <gtest/gtest.h>

namespace lorvo_native_tools {
namespace {

TEST(AmplitudeCalculator, MapsTheFirstReadingsLinearlyAboveTheFloor) {
  const struct {
    double dbfs;
    double level;
  } cases[] = {{3, 1}, {0, 1}, {-30, 0.5}, {-45, 0.25}, {-60, 0}, {-90, 0}, {-160, 0}};
  for (const auto &c : cases) {
    AmplitudeCalculator calculator;
    // A new calculator per case means each reading is the first and is not smoothed.
    EXPECT_DOUBLE_EQ(calculator.addValue(c.dbfs), c.level) << c.dbfs << " dBFS";
  }
}

TEST(AmplitudeCalculator, SmoothsFromTheThirdReadingOnOverTheSmoothedHistory) {
  AmplitudeCalculator calculator;
  EXPECT_DOUBLE_EQ(calculator.addValue(0), 1.0);
  EXPECT_DOUBLE_EQ(calculator.addValue(-60), 0.0);
  // 0.6 * 0.5 + 0.3 * 0 + 0.1 * 1
  EXPECT_DOUBLE_EQ(calculator.addValue(-30), 0.4);
  // The newest entry was replaced by 0.4: 0.6 * 1 + 0.3 * 0.4 + 0.1 * 0
  EXPECT_DOUBLE_EQ(calculator.addValue(0), 0.72);
  EXPECT_EQ(calculator.history(), (std::deque<double>{1.0, 0.0, 0.4, 0.72}));
}

TEST(AmplitudeCalculator, KeepsAtMostTheHistorySize) {
  AmplitudeCalculator calculator;
  // After 201 readings, the first one, 1.0, has been dropped, leaving only 0 levels.
  for (int i = 0; i < 201; ++i) {
    calculator.addValue(i == 0 ? 0 : -60);
  }
  EXPECT_EQ(calculator.history().size(), 200u);
  EXPECT_DOUBLE_EQ(calculator.history().front(), 0.0) << "the oldest reading went first";

  AmplitudeCalculator small(-60, 3);
  for (double dbfs : {0.0, 0.0, 0.0, -60.0}) {
    small.addValue(dbfs);
  }
  EXPECT_EQ(small.history().size(), 3u);
  // The history holds [1, 1, 0] after the first 1 was dropped, so the newest value is 0.6 · 0 +
  // 0.3 · 1 + 0.1 · 1 = 0.4.
  EXPECT_DOUBLE_EQ(small.history().back(), 0.6 * 0 + 0.3 * 1 + 0.1 * 1);
}

} // namespace
} // namespace lorvo_native_tools
