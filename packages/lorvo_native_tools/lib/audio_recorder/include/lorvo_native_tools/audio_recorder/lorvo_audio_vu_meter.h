#pragma once

#include "zorpa_utils/data_subject.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace lorvo_native_tools {

// The level view of a running recording: a box filled with a gradient from green at the bottom
// to red at the top, with a dark bar over it from the bottom edge whose height is the newest
// level (0..1) of the list it follows, in whole pixels. A null or empty list keeps the level
// shown. It repaints only when the bar's height changes, and only the rows between the old and
// the new top of the bar, so a recording costs one small repaint per level reading at most. The
// subscription ends with the view.
class LorvoAudioVuMeter : public QWidget {
  Q_OBJECT
public:
  static constexpr QRgb kBarColor = 0xFF373737;

  LorvoAudioVuMeter(zorpa_utils::DataSubject<std::optional<std::vector<double>>> &levels,
                    int width = 48, int height = 48, QWidget *parent = nullptr);

  double shownLevel() const { return level_; }
  // The height in pixels of the bar for `level` in a view `height` high.
  static int barHeight(double level, int height);
  QSize sizeHint() const override { return {width_, height_}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int width_;
  int height_;
  double level_ = 0;
};

} // namespace lorvo_native_tools
