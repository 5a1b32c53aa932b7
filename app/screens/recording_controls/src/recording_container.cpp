/*
 * Builds the record bar and keeps it current. The brightness is read at construction, and the bar
 * is a DataSubjectBuilder that rebuilds its row on each change of isRecording. On a brightness
 * change, the whole builder is replaced by a fresh one. Each row holds an optional history button,
 * the status container and the record button; a tap on the button stops or starts a recording
 * through DictationBloc, according to the flag the row was built with.
 */
#include "screens/recording_controls/recording_container.h"

#include "screens/recording_controls/audio_record_button.h"
#include "screens/recording_controls/audio_record_status_container.h"
#include "screens/recording_controls/glyph_icon.h"

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/navigation/navigation_bloc.h"
#include "lorvo_native_tools/audio_recorder/lorvo_audio_vu_meter.h"

#include "runtime/tasks.h"
#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/tappable.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QHBoxLayout>
#include <QPointer>

namespace lorvo_app {

namespace colors = zorpa_components::colors;
using zorpa_components::Brightness;

namespace {

QWidget *historyButton(Brightness brightness, QWidget *context) {
  zorpa_components::TappableOptions options;
  options.padding = QMargins(8, 8, 8, 8);
  options.cornerRadius = zorpa_components::CornerRadii::all(32);
  options.tooltipText = QStringLiteral("Historie");
  options.backgroundColor = RecordingContainer::historyButtonBackground(brightness);
  QPointer<QWidget> weak = context;
  // A tap after the context is deleted does nothing; the navigation bloc is looked up at tap time.
  options.onTap = [weak] {
    if (weak) {
      NavigationBloc::of(weak).changeState(HistoryNavigationState{});
    }
  };
  auto *button = new zorpa_components::SimpleTappable(
      options,
      new GlyphIcon(Glyph::history, 24, brightness == Brightness::dark ? Qt::white : Qt::black));
  button->setObjectName(QStringLiteral("historyButton"));
  return button;
}

} // namespace

QColor RecordingContainer::historyButtonBackground(Brightness brightness) {
  // Half-opaque white on a light theme, half-opaque black on a dark one.
  return brightness == Brightness::light ? colors::withOpacity(colors::white, 0.5)
                                         : colors::withOpacity(colors::black, 0.5);
}

RecordingContainer::RecordingContainer(bool showHistoryButton, RecordBarSurface surface,
                                       QWidget *parent)
    : QWidget(parent), brightness_(zorpa_components::ComponentsContextExtension::brightness(this)),
      showHistoryButton_(showHistoryButton), surface_(surface) {
  setObjectName(QStringLiteral("recordingContainer"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  bar_ = buildBar();
  layout->addWidget(bar_);
  // Stores the new brightness before buildBar, which reads it. The old bar is deleted only after
  // the layout has swapped it out.
  zorpa_components::followBrightness(this, brightness_, [this, layout](Brightness now) {
    brightness_ = now;
    QWidget *old = bar_;
    bar_ = buildBar();
    layout->replaceWidget(old, bar_);
    delete old;
  });
}

QWidget *RecordingContainer::buildBar() {
  // The blocs are looked up once per builder, that is, on construction and on each brightness
  // change, not on each recording change.
  DictationBloc &dictation = DictationBloc::of(this);
  DictationRecordingController &controller = dictation.controller();
  return new zorpa_utils::DataSubjectBuilder<bool>(
      controller.dictationController().isRecording,
      [brightness = brightness_, showHistoryButton = showHistoryButton_, surface = surface_,
       &dictation, &controller](QWidget *context, const bool &isRecording) {
        auto *bar = new QWidget(context);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 12, 8, 12);
        row->setSpacing(0);
        if (showHistoryButton) {
          row->addWidget(historyButton(brightness, bar));
        }
        row->addWidget(new zorpa_components::Gap(8));
        row->addWidget(
            new AudioRecordStatusContainer(isRecording, controller, brightness, surface, bar), 1);
        row->addWidget(new zorpa_components::Gap(8));
        // The 48 by 48 level meter exists only while recording; otherwise the button gets no
        // meter.
        QWidget *meter = isRecording
                             ? new lorvo_native_tools::LorvoAudioVuMeter(controller.levels, 48, 48)
                             : nullptr;
        // The tap closure keeps this copy of the flag, so a tap acts on the state the row was
        // built with; the builder makes a new button on each change.
        const bool recording = isRecording;
        auto *button = new AudioRecordButton(recording, meter, [&dictation, recording] {
          if (recording) {
            // The stop and start tasks are not awaited; fireAndForget only gets a label for each.
            runtime::fireAndForget(dictation.stopRecording(false), "stopping a recording");
          } else {
            runtime::fireAndForget(dictation.startRecording(), "starting a recording");
          }
        });
        row->addWidget(button);
        return bar;
      },
      this);
}

} // namespace lorvo_app
