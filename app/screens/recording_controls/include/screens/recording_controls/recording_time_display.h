#pragma once

#include "runtime/clock.h"
#include "zorpa_components/colors.h"

#include <QLabel>
#include <QWidget>

#include <chrono>

namespace lorvo_app {

class DictationController;
class GlyphIcon;

// "mm:ss" of an elapsed time: whole minutes and the seconds within the minute, rounded down and
// padded to two digits (minutes of 100 and more keep all their digits).
QString formatRecordingTime(std::chrono::microseconds elapsed);

// The red (recording) or grey dot and the elapsed time of the dictation's stopwatch; "00:00" at
// first. While the stopwatch runs and the view is shown, the time is read when its text next
// changes (at the next whole second of the stopwatch), so a recording wakes the program once a
// second for it and repaints the text only then. A stopped stopwatch is read once when the view
// is shown and then no more, so an idle record bar wakes the program for nothing: its time
// cannot change while stopped, except by a reset, and the dictation controller publishes "is
// recording" at each start, stop and reset, for which the record bar builds a new display.
class RecordingTimeDisplay : public QWidget {
  Q_OBJECT
public:
  RecordingTimeDisplay(const DictationController &controller, bool isRecording,
                       zorpa_components::Brightness brightness, QWidget *parent = nullptr);

  QString text() const { return label_->text(); }
  QColor dotColor() const;
  // The dot is red while recording, else a grey that reads on the page of the brightness.
  static QColor dotColorFor(bool isRecording, zorpa_components::Brightness brightness);

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void tick();

  const DictationController &controller_;
  GlyphIcon *dot_;
  QLabel *label_;
  runtime::TimerHandle nextSecond_;
};

} // namespace lorvo_app
