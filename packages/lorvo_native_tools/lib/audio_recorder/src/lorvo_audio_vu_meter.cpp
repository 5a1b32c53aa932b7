#include "lorvo_native_tools/audio_recorder/lorvo_audio_vu_meter.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace lorvo_native_tools {

LorvoAudioVuMeter::LorvoAudioVuMeter(
    zorpa_utils::DataSubject<std::optional<std::vector<double>>> &levels, int width, int height,
    QWidget *parent)
    : QWidget(parent), width_(width), height_(height) {
  setObjectName("lorvoAudioVuMeter");
  setFixedSize(width, height);
  // It paints every pixel of its box, so a new level repaints nothing behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  levels.listen(this, [this](const std::optional<std::vector<double>> &list) {
    if (!list || list->empty()) {
      return;
    }
    const int before = barHeight(level_, height_);
    const int after = barHeight(list->back(), height_);
    level_ = list->back();
    if (before != after) {
      // Only the rows between the old and the new top of the bar change.
      update(QRect(0, height_ - std::max(before, after), width_, std::abs(after - before)));
    }
  });
}

int LorvoAudioVuMeter::barHeight(double level, int height) {
  return qRound(std::clamp(level, 0.0, 1.0) * height);
}

void LorvoAudioVuMeter::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  QLinearGradient gradient(0, height_, 0, 0);
  gradient.setColorAt(0, Qt::green);
  gradient.setColorAt(1, Qt::red);
  painter.fillRect(QRectF(0, 0, width_, height_), gradient);
  const int bar = barHeight(level_, height_);
  painter.fillRect(QRect(0, height_ - bar, width_, bar), QColor::fromRgba(kBarColor));
}

} // namespace lorvo_native_tools
