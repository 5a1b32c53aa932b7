#pragma once

#include "screens/recording_details/platform_recording_playback.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QSlider;

namespace lorvo_app {

// "H:MM:SS" (hours unpadded), as in 0:01:05.
QString formatPlayerTime(std::chrono::milliseconds time);
// The time text: position " / " duration with a known position (the duration part empty while
// unknown); else the duration alone, or nothing.
QString playerTimeText(std::optional<std::chrono::milliseconds> position,
                       std::optional<std::chrono::milliseconds> duration);
// The slider's value (0 to 1): position / duration when both are known and the position lies
// strictly between 0 and the duration; else 0.
double playerSliderValue(std::optional<std::chrono::milliseconds> position,
                         std::optional<std::chrono::milliseconds> duration);

// The small player of the details page: the play or pause button ("play_button",
// "pause_button"), the position slider and the time text. It follows the player's duration,
// position, completion and state while it is shown; the subscriptions end with the view. At the
// end of playback it shows the play button and position zero. The player belongs to the details
// component.
class AudioPlayerWidget : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSliderSteps = 1000;

  AudioPlayerWidget(std::shared_ptr<PlatformRecordingPlayback> player, QWidget *parent = nullptr);

  platform::PlayerState shownState() const { return state_; }
  std::optional<std::chrono::milliseconds> shownDuration() const { return duration_; }
  std::optional<std::chrono::milliseconds> shownPosition() const { return position_; }
  QString timeText() const;
  QSlider *slider() const { return slider_; }

private:
  void refresh();
  void play();
  void pause();
  void seekToSlider(int value);

  std::shared_ptr<PlatformRecordingPlayback> player_;
  platform::PlayerState state_;
  std::optional<std::chrono::milliseconds> duration_;
  std::optional<std::chrono::milliseconds> position_;
  QWidget *buttonSlot_ = nullptr;
  QWidget *button_ = nullptr;
  QSlider *slider_ = nullptr;
  QLabel *time_ = nullptr;
  bool settingSlider_ = false;
  // Played to the end: shown at the start with the play button until the next play or seek.
  bool atEnd_ = false;
};

} // namespace lorvo_app
