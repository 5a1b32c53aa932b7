#include "screens/recording_controls/amplitude_history.h"

#include <QPainter>

#include <algorithm>

namespace lorvo_app {

std::vector<std::optional<double>>
generateAmplitudeList(const std::optional<std::vector<double>> &levels) {
  constexpr int kSlots = AmplitudeHistory::kSlots;
  std::vector<std::optional<double>> bars(kSlots);
  if (!levels || levels->empty()) {
    return bars;
  }
  const auto count = static_cast<std::ptrdiff_t>(levels->size());
  for (int i = 0; i < kSlots; ++i) {
    const std::ptrdiff_t position = count - kSlots + i;
    if (position >= 0) {
      bars[std::size_t(i)] = (*levels)[std::size_t(position)];
    }
  }
  return bars;
}

AmplitudeHistory::AmplitudeHistory(
    zorpa_utils::DataSubject<std::optional<std::vector<double>>> &levels,
    zorpa_components::Brightness brightness, QWidget *parent)
    : QWidget(parent), brightness_(brightness), slots_(generateAmplitudeList(levels.value())) {
  setObjectName(QStringLiteral("amplitudeHistory"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  levels.listenChanges(this, [this](const std::optional<std::vector<double>> &value) {
    std::vector<std::optional<double>> shown = generateAmplitudeList(value);
    if (shown != slots_) {
      slots_ = std::move(shown);
      update();
    }
  });
}

double AmplitudeHistory::barHeight(const std::optional<double> &level) {
  if (!level) {
    return 2;
  }
  return std::clamp(*level * 20, 2.0, 24.0);
}

QColor AmplitudeHistory::barColor(const std::optional<double> &level,
                                  zorpa_components::Brightness brightness) {
  if (!level) {
    return zorpa_components::colors::grey500;
  }
  return brightness == zorpa_components::Brightness::dark ? Qt::white : Qt::black;
}

void AmplitudeHistory::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double slotWidth = double(width()) / kSlots;
  const double margin = slotWidth * 0.2;
  for (int i = 0; i < kSlots; ++i) {
    const auto &level = slots_[std::size_t(i)];
    const double barHeightValue = barHeight(level);
    painter.setBrush(barColor(level, brightness_));
    painter.drawRect(QRectF(i * slotWidth + margin, (kHeight - barHeightValue) / 2,
                            slotWidth - 2 * margin, barHeightValue));
  }
}

} // namespace lorvo_app
