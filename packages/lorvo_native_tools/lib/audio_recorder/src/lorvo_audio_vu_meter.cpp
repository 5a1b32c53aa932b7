#include "lorvo_native_tools/audio_recorder/lorvo_audio_vu_meter.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace lorvo_native_tools {

LorvoAudioVuMeter::LorvoAudioVuMeter(
    zorpa_utils::DataSubject<std::optional<std::vector<double>>> &levels, int width, int height,
    QWidget *parent)
    : QWidget(parent), width_(width), height_(height) {
  setObjectName("lorvoAudioVuMeter");
  setFixedSize(width, height);
  levels.listen(this, [this](const std::optional<std::vector<double>> &list) {
    if (!list || list->empty()) {
      return;
    }
    level_ = list->back();
    update();
  });
}

void LorvoAudioVuMeter::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  QLinearGradient gradient(0, height_, 0, 0);
  gradient.setColorAt(0, Qt::green);
  gradient.setColorAt(1, Qt::red);
  painter.fillRect(QRectF(0, 0, width_, height_), gradient);
  const double bar = std::clamp(level_, 0.0, 1.0) * height_;
  painter.fillRect(QRectF(0, height_ - bar, width_, bar), QColor::fromRgba(kBarColor));
}

} // namespace lorvo_native_tools
