/*
 * Draws a strip of level bars, one per slot, from the latest amplitude levels held by a data
 * subject. generateAmplitudeList right-aligns the newest kSlots levels into the slots and leaves
 * the leading slots empty when there are fewer levels. Each change from the subject rebuilds the
 * slots, and changedColumns yields only the pixel columns whose slot value differs, so only those
 * are repainted. paintEvent fills the background only when it is fully opaque, then draws every
 * slot that touches the dirty rect as a bar centred vertically.
 */
#include "screens/recording_controls/amplitude_history.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lorvo_app {

std::vector<std::optional<double>>
generateAmplitudeList(const std::optional<std::vector<double>> &levels) {
  constexpr int kSlots = AmplitudeHistory::kSlots;
  std::vector<std::optional<double>> bars(kSlots);
  // No levels, or an empty list, gives kSlots empty slots, which paint as minimal grey bars.
  if (!levels || levels->empty()) {
    return bars;
  }
  const auto count = static_cast<std::ptrdiff_t>(levels->size());
  for (int i = 0; i < kSlots; ++i) {
    // Right-aligns the newest levels: with 3 levels, slot i reads level 3 - kSlots + i, so only
    // the last three slots get levels 0, 1 and 2. With more than kSlots levels, the oldest are
    // dropped.
    const std::ptrdiff_t position = count - kSlots + i;
    if (position >= 0) {
      bars[std::size_t(i)] = (*levels)[std::size_t(position)];
    }
  }
  return bars;
}

AmplitudeHistory::AmplitudeHistory(
    zorpa_utils::DataSubject<std::optional<std::vector<double>>> &levels,
    zorpa_components::Brightness brightness, std::optional<QColor> background, QWidget *parent)
    : QWidget(parent), brightness_(brightness),
      background_(background && background->alpha() == 255 ? background : std::nullopt),
      slots_(generateAmplitudeList(levels.value())) {
  setObjectName(QStringLiteral("amplitudeHistory"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent, background_.has_value());
  // The old slots are compared with the new ones before being replaced, so only columns that
  // differ are updated, and nothing at all when every slot is equal.
  levels.listenChanges(this, [this](const std::optional<std::vector<double>> &value) {
    std::vector<std::optional<double>> shown = generateAmplitudeList(value);
    const QRegion changed = changedColumns(slots_, shown, width());
    slots_ = std::move(shown);
    if (!changed.isEmpty()) {
      update(changed);
    }
  });
}

QRegion AmplitudeHistory::changedColumns(const std::vector<std::optional<double>> &before,
                                         const std::vector<std::optional<double>> &after,
                                         int width) {
  QRegion changed;
  const double slotWidth = double(width) / kSlots;
  for (std::size_t i = 0; i < std::size_t(kSlots); ++i) {
    if (before[i] == after[i]) {
      continue;
    }
    // Whole pixels around the slot, so that the edges of its bar's antialiasing are inside.
    const int left = int(std::floor(double(i) * slotWidth));
    // Slot widths are fractional. For a slot width of 3.5, slot 1 spans 3.5 to 7, giving the
    // whole-pixel column from 3 to 7.
    const int right = int(std::ceil(double(i + 1) * slotWidth));
    changed += QRect(left, 0, right - left, kHeight);
  }
  return changed;
}

double AmplitudeHistory::barHeight(const std::optional<double> &level) {
  if (!level) {
    return 2;
  }
  // Scales the level by 20 and clamps it to 2..24: 0.5 gives 10, 1.5 gives 24 (30 clamped), 0.05
  // gives 2.
  return std::clamp(*level * 20, 2.0, 24.0);
}

QColor AmplitudeHistory::barColor(const std::optional<double> &level,
                                  zorpa_components::Brightness brightness) {
  if (!level) {
    return zorpa_components::colors::grey500;
  }
  // Filled slots are drawn in the plain foreground of the brightness; empty slots are drawn in
  // grey.
  return brightness == zorpa_components::Brightness::dark ? Qt::white : Qt::black;
}

void AmplitudeHistory::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  if (background_) {
    painter.fillRect(event->rect(), *background_);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double slotWidth = double(width()) / kSlots;
  // Leaves 20% of the slot on each side, so the bar is 60% of the slot width.
  const double margin = slotWidth * 0.2;
  const QRect dirty = event->rect();
  for (int i = 0; i < kSlots; ++i) {
    // Skips slots wholly outside the dirty rect; the +1 is there because QRect::right is left +
    // width - 1.
    if ((i + 1) * slotWidth < dirty.left() || i * slotWidth > dirty.right() + 1) {
      continue;
    }
    const auto &level = slots_[std::size_t(i)];
    const double barHeightValue = barHeight(level);
    painter.setBrush(barColor(level, brightness_));
    painter.drawRect(QRectF(i * slotWidth + margin, (kHeight - barHeightValue) / 2,
                            slotWidth - 2 * margin, barHeightValue));
  }
}

} // namespace lorvo_app
