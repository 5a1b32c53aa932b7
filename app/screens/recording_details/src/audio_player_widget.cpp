/*
 * Turns player times into the time text and slider fraction of the details page's player, and
 * builds AudioPlayerWidget, which mirrors one PlatformRecordingPlayback. The constructor reads the
 * player's duration, position and state once, then listens to its duration, position and state
 * streams. Each handler updates the cached fields and calls refresh, which swaps the play or pause
 * button and rewrites the slider and time text from those fields. The atEnd_ flag is set by a
 * completed state and cleared by play or seek, and keeps the view at zero with the play button
 * after playback ends. User slider moves seek the player; moves made by refresh are masked by
 * settingSlider_.
 */
#include "screens/recording_details/audio_player_widget.h"

#include "screens/recording_controls/glyph_icon.h"
#include "screens/recording_controls/screen_text.h"

#include "zorpa_components/tappable.h"
#include "runtime/tasks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>

#include <cmath>

namespace lorvo_app {

using std::chrono::milliseconds;

namespace {
// duration_cast truncates, so any part below one millisecond is dropped.
milliseconds toMilliseconds(platform::MediaDuration time) {
  return std::chrono::duration_cast<milliseconds>(time);
}
} // namespace

QString formatPlayerTime(milliseconds time) {
  // Integer division drops the milliseconds and hours never wrap: 3725400 ms gives 3725 s, shown
  // as "1:02:05".
  const std::int64_t seconds = time.count() / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A known position without a duration leaves a trailing separator, as in "0:01:05 / "; a duration
// alone gives just "0:00:05".
QString playerTimeText(std::optional<milliseconds> position, std::optional<milliseconds> duration) {
  if (position) {
    return formatPlayerTime(*position) + QStringLiteral(" / ") +
           (duration ? formatPlayerTime(*duration) : QString());
  }
  return duration ? formatPlayerTime(*duration) : QString();
}

double playerSliderValue(std::optional<milliseconds> position,
                         std::optional<milliseconds> duration) {
  // Requiring 0 < position < duration also rules out a zero duration, so the division below never
  // divides by zero; 2500 of 10000 ms gives 0.25.
  if (!position || !duration || position->count() <= 0 || *position >= *duration) {
    return 0;
  }
  return double(position->count()) / double(duration->count());
}

AudioPlayerWidget::AudioPlayerWidget(std::shared_ptr<PlatformRecordingPlayback> player,
                                     QWidget *parent)
    : QWidget(parent), player_(std::move(player)), state_(player_->state()) {
  setObjectName(QStringLiteral("audioPlayer"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  buttonSlot_ = new QWidget(this);
  new QHBoxLayout(buttonSlot_);
  buttonSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  row->addWidget(buttonSlot_);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("position_slider"));
  slider_->setRange(0, kSliderSteps);
  row->addWidget(slider_, 1);
  time_ = plainLabel(QString(), 16);
  time_->setObjectName(QStringLiteral("player_time"));
  row->addWidget(time_);
  // valueChanged fires for refresh's own setValue calls as well as for user drags; only the latter
  // may seek.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!settingSlider_) {
      seekToSlider(value);
    }
  });

  // The player answers at once; the streams bring every later change.
  if (auto duration = player_->duration()) {
    duration_ = toMilliseconds(*duration);
  }
  // A player that has already finished opens as stopped at zero, so the play button shows and a
  // stale end position is not displayed.
  atEnd_ = state_ == platform::PlayerState::completed;
  if (atEnd_) {
    state_ = platform::PlayerState::stopped;
  }
  position_ = atEnd_ ? milliseconds(0) : toMilliseconds(player_->position());
  // The listens end with this widget.
  player_->durationChanges().listen(
      this, [this](const std::optional<platform::MediaDuration> &duration) {
        duration_ = duration ? std::optional(toMilliseconds(*duration)) : std::nullopt;
        refresh();
      });
  player_->positionChanges().listen(this, [this](const platform::MediaDuration &position) {
    // A player may still report the end's position after it has finished; the view stays
    // at the start until the user plays or seeks again.
    if (atEnd_) {
      return;
    }
    position_ = toMilliseconds(position);
    refresh();
  });
  player_->stateChanges().listen(this, [this](const platform::PlayerState &state) {
    if (state == platform::PlayerState::completed) {
      // The end: ready to play again from the start.
      atEnd_ = true;
      state_ = platform::PlayerState::stopped;
      position_ = milliseconds(0);
    } else if (!atEnd_ || state == platform::PlayerState::playing) {
      state_ = state;
    }
    refresh();
  });
  refresh();
}

QString AudioPlayerWidget::timeText() const {
  return time_->text();
}

void AudioPlayerWidget::refresh() {
  const bool playing = state_ == platform::PlayerState::playing;
  const QString name = playing ? QStringLiteral("pause_button") : QStringLiteral("play_button");
  // The button is rebuilt only when the needed name changes. The old one is hidden at once but
  // deleted later, because refresh can run inside that button's own tap handler, through pause.
  if (button_ == nullptr || button_->objectName() != name) {
    if (button_ != nullptr) {
      button_->hide();
      button_->deleteLater();
    }
    zorpa_components::TappableOptions options;
    options.padding = QMargins(4, 4, 4, 4);
    options.cornerRadius = zorpa_components::CornerRadii::all(20);
    options.tooltipText = playing ? QStringLiteral("Pause") : QStringLiteral("Abspielen");
    options.onTap = [this, playing] { playing ? pause() : play(); };
    button_ = new zorpa_components::SimpleTappable(
        options, new GlyphIcon(playing ? Glyph::pause : Glyph::play, 24));
    button_->setObjectName(name);
    buttonSlot_->layout()->addWidget(button_);
  }
  settingSlider_ = true;
  // With 2500 of 10000 ms, 0.25 × 1000 steps sets the slider to 250.
  slider_->setValue(int(std::lround(playerSliderValue(position_, duration_) * kSliderSteps)));
  settingSlider_ = false;
  time_->setText(playerTimeText(position_, duration_));
}

void AudioPlayerWidget::play() {
  // Clearing atEnd_ first lets the position reports arrive while the play request is still under
  // way.
  atEnd_ = false;
  QPointer<AudioPlayerWidget> self(this);
  // The coroutine takes the player by value, so the player stays alive while it waits. The
  // QPointer is null if the widget was deleted in the meantime, and then the view is not touched.
  auto playing = [](QPointer<AudioPlayerWidget> view,
                    std::shared_ptr<PlatformRecordingPlayback> player) -> QCoro::Task<> {
    QCoro::Task<> resuming = player->resume();
    co_await std::move(resuming);
    if (view) {
      view->state_ = platform::PlayerState::playing;
      view->refresh();
    }
  };
  runtime::fireAndForget(playing(self, player_), "playing the recording");
}

void AudioPlayerWidget::pause() {
  player_->pause();
  // The paused state is shown at once rather than waiting for the state stream.
  state_ = platform::PlayerState::paused;
  refresh();
}

void AudioPlayerWidget::seekToSlider(int value) {
  // With no known duration, a slider value cannot be mapped to a time, so the move is ignored.
  if (!duration_) {
    return;
  }
  atEnd_ = false;
  // Value 250 of 1000 steps on an 8000 ms recording seeks to 2000 ms. position_ is left to the
  // position stream.
  const double fraction = double(value) / kSliderSteps;
  player_->seek(std::chrono::duration_cast<platform::MediaDuration>(
      milliseconds(std::llround(fraction * double(duration_->count())))));
}

} // namespace lorvo_app
