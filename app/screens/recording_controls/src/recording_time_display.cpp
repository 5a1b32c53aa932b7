/*
 * Builds the dot-and-time row and drives its timer. tick reads the stopwatch, sets the label only
 * when the text differs, and while the stopwatch runs schedules itself for the next whole second.
 * Showing the widget calls tick; hiding it cancels the pending timer.
 */
#include "screens/recording_controls/recording_time_display.h"

#include "screens/recording_controls/glyph_icon.h"
#include "screens/recording_controls/screen_text.h"

#include "blocs/dictation/dictation_controller.h"
#include "lorvo_components/lorvo_colors.h"

#include <QHBoxLayout>

namespace lorvo_app {

QString formatRecordingTime(std::chrono::microseconds elapsed) {
  const std::int64_t micros = elapsed.count();
  // For 125,400,000 µs: minutes = 2 and seconds = 125 % 60 = 5, giving "02:05".
  const std::int64_t minutes = micros / 60'000'000;
  const std::int64_t seconds = (micros / 1'000'000) % 60;
  // Width 2 with '0' pads short numbers; longer ones keep all their digits.
  return QStringLiteral("%1:%2")
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'));
}

RecordingTimeDisplay::RecordingTimeDisplay(const DictationController &controller, bool isRecording,
                                           zorpa_components::Brightness brightness, QWidget *parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("recordingTime"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // The dot colour is fixed at construction from the flag passed in.
  dot_ = new GlyphIcon(Glyph::circle, 10, dotColorFor(isRecording, brightness));
  dot_->setObjectName(QStringLiteral("recordingDot"));
  label_ = plainLabel(QStringLiteral("00:00"), 12,
                      brightness == zorpa_components::Brightness::dark ? Qt::white : Qt::black);
  label_->setObjectName(QStringLiteral("recordingTimeText"));
  row->addWidget(dot_);
  row->addWidget(label_);
}

QColor RecordingTimeDisplay::dotColorFor(bool isRecording,
                                         zorpa_components::Brightness brightness) {
  return isRecording ? zorpa_components::colors::red500
                     : lorvo_components::icon_colors::grey(brightness);
}

QColor RecordingTimeDisplay::dotColor() const {
  return dot_->color();
}

void RecordingTimeDisplay::showEvent(QShowEvent *event) {
  // Reads the stopwatch as soon as the widget shows, since time may have passed while it was
  // hidden.
  QWidget::showEvent(event);
  tick();
}

void RecordingTimeDisplay::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Cancels the timer so a hidden display does not wake the program.
  nextSecond_.cancel();
}

void RecordingTimeDisplay::tick() {
  const std::chrono::microseconds elapsed = controller_.stopwatch().elapsed();
  const QString text = formatRecordingTime(elapsed);
  // Skips setText when the text is unchanged, which avoids a repaint.
  if (text != label_->text()) {
    label_->setText(text);
  }
  // Cancels any pending timer first, so at most one is ever scheduled.
  nextSecond_.cancel();
  if (controller_.stopwatch().isRunning()) {
    // Rounded up, so that the timer never wakes the display just before the text changes.
    const auto untilNextSecond = std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::seconds(1) - elapsed % std::chrono::seconds(1));
    // For an elapsed time of 3.2004 s: 1 s - 0.2004 s = 799.6 ms, rounded up to 800 ms, so the
    // timer wakes at 4.0004 s, just after "00:04" is due.
    nextSecond_ = runtime::Clock::current().singleShot(untilNextSecond, this, [this] { tick(); });
  }
}

} // namespace lorvo_app
