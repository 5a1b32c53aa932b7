/*
 * Builds the round record button: a SimpleTappable with a circular corner radius, whose background
 * and tooltip depend on the recording state. Its face stacks an optional level meter, clipped to
 * the circle, under a centred microphone icon. Every state-dependent choice is fixed at
 * construction, so a change of recording state needs a new button.
 */
#include "screens/recording_controls/audio_record_button.h"

#include "screens/recording_controls/glyph_icon.h"

#include "zorpa_components/colors.h"

#include <QRegion>

namespace lorvo_app {

namespace colors = zorpa_components::colors;

namespace {

// The face of the button: the level meter clipped to the circle, the icon centred above it.
QWidget *buttonFace(bool isRecording, QWidget *levelMeter) {
  auto *face = new QWidget;
  face->setFixedSize(AudioRecordButton::kSize, AudioRecordButton::kSize);
  // The ellipse mask keeps the square meter from drawing outside the round button.
  const QRegion circle(0, 0, AudioRecordButton::kSize, AudioRecordButton::kSize, QRegion::Ellipse);
  if (levelMeter != nullptr) {
    levelMeter->setParent(face);
    levelMeter->setGeometry(0, 0, AudioRecordButton::kSize, AudioRecordButton::kSize);
    levelMeter->setMask(circle);
    // Clicks pass through the meter to the tappable underneath.
    levelMeter->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  auto *icon = new GlyphIcon(isRecording ? Glyph::microphone : Glyph::microphoneOff, 24,
                             colors::white, face);
  icon->setObjectName(QStringLiteral("recordButtonIcon"));
  // Centres the 24 px icon: a kSize of 48, for instance, gives an offset of 12 on both axes.
  icon->move((AudioRecordButton::kSize - 24) / 2, (AudioRecordButton::kSize - 24) / 2);
  // Keeps the icon above the meter, which was parented to the face first.
  icon->raise();
  return face;
}

zorpa_components::TappableOptions optionsFor(bool isRecording, std::function<void()> onTap) {
  zorpa_components::TappableOptions options;
  options.width = AudioRecordButton::kSize;
  options.height = AudioRecordButton::kSize;
  options.backgroundColor = AudioRecordButton::backgroundFor(isRecording);
  options.tooltipText =
      isRecording ? QStringLiteral("Aufnahme stoppen") : QStringLiteral("Aufnahme starten");
  options.cornerRadius = zorpa_components::CornerRadii::all(AudioRecordButton::kSize / 2.0);
  options.onTap = std::move(onTap);
  return options;
}

} // namespace

AudioRecordButton::AudioRecordButton(bool isRecording, QWidget *levelMeter,
                                     std::function<void()> onTap, QWidget *parent)
    : SimpleTappable(optionsFor(isRecording, std::move(onTap)), buttonFace(isRecording, levelMeter),
                     parent),
      isRecording_(isRecording), levelMeter_(levelMeter) {
  setObjectName(QStringLiteral("recordButton"));
}

QColor AudioRecordButton::backgroundFor(bool isRecording) {
  // Green at 70% opacity while recording, red at 30% otherwise.
  return isRecording ? colors::withOpacity(colors::green500, 0.7)
                     : colors::withOpacity(colors::red500, 0.3);
}

} // namespace lorvo_app
