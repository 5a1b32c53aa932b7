#pragma once

#include "zorpa_components/tappable.h"

#include <functional>

namespace lorvo_app {

// The round 48 by 48 record button: a white microphone on green (70 %) while recording, a
// crossed-out microphone on red (30 %) otherwise, over the level meter when one is given
// (clipped to the circle). A tap runs `onTap`.
class AudioRecordButton : public zorpa_components::SimpleTappable {
  Q_OBJECT
public:
  static constexpr int kSize = 48;

  AudioRecordButton(bool isRecording, QWidget *levelMeter, std::function<void()> onTap,
                    QWidget *parent = nullptr);

  bool showsRecording() const { return isRecording_; }
  QWidget *levelMeter() const { return levelMeter_; }
  static QColor backgroundFor(bool isRecording);

private:
  bool isRecording_;
  QWidget *levelMeter_;
};

} // namespace lorvo_app
