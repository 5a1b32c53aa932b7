#pragma once

#include "zorpa_components/colors.h"
#include "zorpa_utils/data_subject.h"

#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

namespace lorvo_app {

// The 100 slots the level history shows for `levels`: the newest level in the last slot, filled
// from the right; slots without a level are empty. A missing or empty list gives 100 empty slots.
std::vector<std::optional<double>>
generateAmplitudeList(const std::optional<std::vector<double>> &levels);

// A row 24 high of 100 bars of equal width: a level bar is the level x 20 high (at least 2, at
// most 24), white on a dark page and black on a light one; an empty slot is a grey bar 2 high.
// It follows `levels` and repaints only the slots whose bars change; the subscription ends with the
// view. Given the opaque colour it stands on, it paints that colour under its bars and is opaque,
// so that its repaints leave the views behind it alone; else it is transparent.
class AmplitudeHistory : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSlots = 100;
  static constexpr int kHeight = 24;

  AmplitudeHistory(zorpa_utils::DataSubject<std::optional<std::vector<double>>> &levels,
                   zorpa_components::Brightness brightness,
                   std::optional<QColor> background = std::nullopt, QWidget *parent = nullptr);

  const std::vector<std::optional<double>> &shownSlots() const { return slots_; }
  // The height of the bar of one slot.
  static double barHeight(const std::optional<double> &level);
  // The colour of the bar of one slot on a page of `brightness`.
  static QColor barColor(const std::optional<double> &level,
                         zorpa_components::Brightness brightness);

  // The colour painted under the bars, if any.
  const std::optional<QColor> &background() const { return background_; }
  // The columns of the slots whose bars differ between `before` and `after` in a view `width`
  // wide: what a change of the bars repaints.
  static QRegion changedColumns(const std::vector<std::optional<double>> &before,
                                const std::vector<std::optional<double>> &after, int width);

  QSize sizeHint() const override { return {200, kHeight}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  zorpa_components::Brightness brightness_;
  std::optional<QColor> background_;
  std::vector<std::optional<double>> slots_;
};

} // namespace lorvo_app
