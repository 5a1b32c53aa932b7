/*
 * Tests LorvoAudioVuMeter fed from a DataSubject of optional level lists. The meter shows the last
 * element of each list and keeps its previous level when a list is empty or absent. Updates reach
 * it only through the event loop. It draws its bar up from the bottom in kBarColor over a gradient
 * that is red at the top. It repaints only the rows between the old and the new top of the bar,
 * and it drops its subscription when destroyed.
 */
#include "lorvo_native_tools/audio_recorder/lorvo_audio_vu_meter.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>

#include <memory>

namespace lorvo_native_tools {
namespace {

using testing_support::drainEvents;
using Levels = zorpa_utils::DataSubject<std::optional<std::vector<double>>>;

TEST(LorvoAudioVuMeter, ShowsTheNewestLevelAndKeepsItForEmptyLists) {
  Levels levels(std::vector<double>{0.2, 0.3});
  LorvoAudioVuMeter meter(levels);
  // The 48×48 default size is what the pixel coordinates and bar heights below assume.
  EXPECT_EQ(meter.size(), QSize(48, 48));
  EXPECT_EQ(meter.shownLevel(), 0) << "replayed through the event loop";
  // Only after draining does the subject's initial list reach the meter, and its last element,
  // 0.3, is shown.
  drainEvents();
  EXPECT_DOUBLE_EQ(meter.shownLevel(), 0.3);
  struct Step {
    std::optional<std::vector<double>> list;
    double shown;
  };
  // An empty list or no list leaves 0.8 shown; a later list replaces it.
  const Step steps[] = {
      {std::vector<double>{0.3, 0.8}, 0.8},
      {std::vector<double>{}, 0.8},
      {std::nullopt, 0.8},
      {std::vector<double>{0.1}, 0.1},
  };
  for (const auto &step : steps) {
    levels.add(step.list);
    drainEvents();
    EXPECT_DOUBLE_EQ(meter.shownLevel(), step.shown);
  }
}

TEST(LorvoAudioVuMeter, DrawsTheBarFromTheBottomOverTheGradient) {
  Levels levels(std::vector<double>{0.5});
  LorvoAudioVuMeter meter(levels);
  drainEvents();
  const QImage image = meter.grab().toImage();
  const QColor bar = QColor::fromRgba(LorvoAudioVuMeter::kBarColor);
  // At 0.5 the bar is 24 of 48 pixels high, so it covers rows 24 to 47; rows 47 and 25 lie inside
  // it and row 22 lies above it.
  EXPECT_EQ(image.pixelColor(24, 47), bar) << "bottom edge";
  EXPECT_EQ(image.pixelColor(24, 25), bar) << "just below half";
  const QColor top = image.pixelColor(24, 1);
  EXPECT_GT(top.red(), 200) << "red at the top";
  EXPECT_LT(top.green(), 40);
  const QColor middle = image.pixelColor(24, 22);
  EXPECT_NE(middle, bar) << "above the bar the gradient shows";
}

// A reading repaints the view only when the bar's height in pixels changes, and then only the rows
// between the old and the new top of the bar.
TEST(LorvoAudioVuMeter, RepaintsOnlyWhenItsBarChanges) {
  Levels levels(std::vector<double>{0.5});
  LorvoAudioVuMeter meter(levels);
  // A hidden widget receives no paint events, so the view is shown before paints are counted.
  meter.show();
  drainEvents();
  // Counts paint events and collects their regions; returning false lets the meter still paint.
  struct PaintCounter : QObject {
    int paints = 0;
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint) {
        ++paints;
        painted += static_cast<QPaintEvent *>(event)->region();
      }
      return false;
    }
  } counter;
  meter.installEventFilter(&counter);
  struct Step {
    const char *name;
    std::optional<std::vector<double>> list;
    int paints;
    QRect rows;
  };
  // The bar is 24 high for 0.5, 29 for 0.6 and 5 for 0.1, in a view 48 high.
  const Step steps[] = {
      {"the same level again", std::vector<double>{0.3, 0.5}, 0, {}},
      {"a level within the same pixel", std::vector<double>{0.505}, 0, {}},
      {"a higher bar", std::vector<double>{0.6}, 1, QRect(0, 48 - 29, 48, 29 - 24)},
      {"an empty list", std::vector<double>{}, 0, {}},
      {"no list", std::nullopt, 0, {}},
      {"a lower bar", std::vector<double>{0.1}, 1, QRect(0, 48 - 29, 48, 29 - 5)},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    // Counters are reset per step, so each step's expectations cover only its own reading.
    counter.paints = 0;
    counter.painted = QRegion();
    levels.add(step.list);
    drainEvents();
    EXPECT_EQ(counter.paints, step.paints);
    EXPECT_EQ(counter.painted, QRegion(step.rows));
  }
  // 0.505 × 48 = 24.24 gives 24, the same height as 0.5, which is why that step caused no repaint;
  // values outside 0 to 1 clamp to the full or empty bar.
  EXPECT_EQ(LorvoAudioVuMeter::barHeight(0.505, 48), 24);
  EXPECT_EQ(LorvoAudioVuMeter::barHeight(1.5, 48), 48);
  EXPECT_EQ(LorvoAudioVuMeter::barHeight(-1, 48), 0);
}

TEST(LorvoAudioVuMeter, TheSubscriptionEndsWithTheView) {
  Levels levels(std::nullopt);
  auto meter = std::make_unique<LorvoAudioVuMeter>(levels);
  // The constructor registers exactly one listener on the subject.
  EXPECT_EQ(levels.listenerCount(), 1u);
  meter.reset();
  EXPECT_EQ(levels.listenerCount(), 0u);
  // Publishing after the view is destroyed must reach no listener and touch no freed memory.
  levels.add(std::vector<double>{1.0});
  drainEvents(); // nothing touches the destroyed view (ASan would tell)
}

} // namespace
} // namespace lorvo_native_tools
