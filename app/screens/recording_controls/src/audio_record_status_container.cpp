/*
 * Builds the status area beside the record button. AudioRecordStatusContainer rebuilds its content
 * on each change of the controller's status. When idle and not recording, it shows an instruction;
 * otherwise it shows a column with the amplitude history above a line of status text and elapsed
 * time. buildRecordingStatusText picks the text for each status; for the error status it builds a
 * tappable that opens a modal with the message from recordingErrorMessage. All content is made for
 * one brightness and replaced when the followed brightness changes. RecordingInstruction rebuilds
 * its label from the app settings so that it names the current hotkey.
 */
#include "screens/recording_controls/audio_record_status_container.h"

#include "lorvo_components/lorvo_colors.h"
#include "zorpa_components/brightness_follower.h"

#include "screens/recording_controls/amplitude_history.h"
#include "screens/recording_controls/glyph_icon.h"
#include "screens/recording_controls/recording_time_display.h"
#include "screens/recording_controls/rotation_widget_container.h"
#include "screens/recording_controls/screen_text.h"

#include "blocs/hotkey/parse_hotkey.h"

#include "lorvo_db/app_settings_bloc.h"
#include "runtime/tasks.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/tappable.h"
#include "zorpa_modals/info_modal.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

namespace colors = zorpa_components::colors;
using zorpa_components::Brightness;

namespace {

QColor textColor(Brightness brightness) {
  return brightness == Brightness::dark ? Qt::white : Qt::black;
}

// Gives the widget a zero-margin, zero-spacing vertical layout so its one child fills it; later
// code reaches this layout through layout().
QWidget *fill(QWidget *parent) {
  auto *layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return parent;
}

// Reads the controller's error when the tap happens, not when the button was built.
void showRecordingError(QWidget *context, DictationRecordingController &controller) {
  const QString message = recordingErrorMessage(controller.transcriptionError.value());
  zorpa_modals::InfoModal modal{
      QStringLiteral("Fehler bei der Aufnahme"),
      [message](QWidget *) { return new zorpa_modals::InfoModalBody(message); },
      zorpa_modals::ModalType::mobileBottomSheetAndDesktopDialog};
  // The modal's result is not awaited; fireAndForget only gets a label for the task.
  runtime::fireAndForget(modal.open<bool>(context), "showing the recording error");
}

} // namespace

QString RecordingInstruction::textFor(const std::string &hotkeyText) {
  return QStringLiteral("Klicke den Aufnahme-Button oder halte ") +
         QString::fromStdString(hotkeyText) +
         QStringLiteral(" gedrückt, um die Transkription starten");
}

RecordingInstruction::RecordingInstruction(Brightness brightness, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("recordingInstruction"));
  fill(this);
  // The settings bloc is looked up from this widget during construction, so the widget must
  // already sit where the bloc can be found.
  auto &settings = lorvo_db::AppSettingsBloc::of(this).appSettings;
  layout()->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<lorvo_db::AppSettings>>(
      settings, [brightness](QWidget *, const std::optional<lorvo_db::AppSettings> &value) {
        // Missing settings fall back to default AppSettings, so the hotkey text is always derived
        // from some hotkeys.
        const lorvo_db::AppSettings current = value.value_or(lorvo_db::AppSettings{});
        // Uses the brightness captured at construction; the label does not follow later changes by
        // itself.
        auto *label = plainLabel(textFor(parseHotkey(current.hotkeys)), 9, textColor(brightness));
        label->setObjectName(QStringLiteral("recordingInstructionText"));
        label->setWordWrap(true);
        return label;
      }));
}

QString recordingErrorMessage(const std::shared_ptr<const TranscribeError> &error) {
  // Only RecordingTooShortTranscribeError gets its own message. Any other type, and a null pointer
  // (dynamic_cast then yields null), gets the generic text.
  if (dynamic_cast<const RecordingTooShortTranscribeError *>(error.get()) != nullptr) {
    return QStringLiteral(
        "Die Aufnahme war zu kurz. Bitte versuche es erneut und sprich etwas länger.");
  }
  return QStringLiteral("Ein unbekannter Fehler ist aufgetreten. Bitte versuche es erneut.");
}

QWidget *buildRecordingStatusText(QWidget *context, DictationRecordingStatus status,
                                  DictationRecordingController &controller, Brightness brightness) {
  auto text = [brightness](const QString &value) {
    auto *label = plainLabel(value, 12, textColor(brightness));
    label->setObjectName(QStringLiteral("recordingStatusText"));
    return label;
  };
  switch (status) {
  case DictationRecordingStatus::initial:
    return text(QString());
  case DictationRecordingStatus::recording:
    return text(QStringLiteral("Aufnahme läuft..."));
  case DictationRecordingStatus::loadingData:
    // Builds the text from toString's bytes with an explicit length, so no terminator is needed.
    return text(QString::fromUtf8(toString(status).data(), qsizetype(toString(status).size())));
  case DictationRecordingStatus::converting: {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *turning = new RotationWidgetContainer(new GlyphIcon(Glyph::autorenew, 13));
    turning->setObjectName(QStringLiteral("convertingIndicator"));
    layout->addWidget(turning);
    layout->addWidget(text(QStringLiteral("Konvertieren...")));
    layout->addStretch(1);
    return row;
  }
  case DictationRecordingStatus::finished:
    return text(QStringLiteral("Aufnahme beendet"));
  case DictationRecordingStatus::error: {
    zorpa_components::TappableOptions options;
    options.cornerRadius = zorpa_components::CornerRadii::all(8);
    // The weak pointer makes a tap after the context is gone do nothing. The controller is
    // captured by reference and must outlive the button.
    QPointer<QWidget> weakContext = context;
    options.onTap = [weakContext, &controller] {
      if (weakContext) {
        showRecordingError(weakContext, controller);
      }
    };
    // The error label takes its colour from the error text colour via paintFollowing, not from
    // textColor.
    auto *label = lorvo_components::text_colors::paintFollowing(
        plainLabel(QStringLiteral("Fehler bei der Aufnahme"), 12),
        &lorvo_components::text_colors::error);
    label->setObjectName(QStringLiteral("recordingStatusText"));
    auto *button = new zorpa_components::SimpleTappable(options, label);
    button->setObjectName(QStringLiteral("recordingErrorButton"));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    layout->addStretch(1);
    return row;
  }
  }
  // Fallback for a status value outside the switch.
  return text(QString());
}

AudioRecordStatusContainer::AudioRecordStatusContainer(bool isRecording,
                                                       DictationRecordingController &controller,
                                                       Brightness brightness,
                                                       RecordBarSurface surface, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("recordingStatus"));
  fill(this);
  // Captures the controller by reference. Called once with the initial brightness and again on
  // each brightness change.
  auto build = [isRecording, &controller, surface](Brightness shown) -> QWidget * {
    return new zorpa_utils::DataSubjectBuilder<DictationRecordingStatus>(
        controller.status,
        [isRecording, &controller, shown,
         surface](QWidget *context, const DictationRecordingStatus &status) -> QWidget * {
          // The instruction shows only when the status is initial and not recording. If
          // isRecording is true while the status is still initial, the column shows with empty
          // status text.
          if (status == DictationRecordingStatus::initial && !isRecording) {
            return new RecordingInstruction(shown, context);
          }
          auto *column = new QWidget(context);
          auto *layout = new QVBoxLayout(column);
          layout->setContentsMargins(0, 0, 0, 0);
          layout->setSpacing(4);
          layout->addWidget(
              new AmplitudeHistory(controller.levels, shown, surfaceColor(surface, shown)));
          auto *line = new QHBoxLayout;
          line->setContentsMargins(0, 0, 0, 0);
          line->setSpacing(4);
          line->addWidget(buildRecordingStatusText(column, status, controller, shown), 1);
          line->addWidget(
              new RecordingTimeDisplay(controller.dictationController(), isRecording, shown));
          layout->addLayout(line);
          return column;
        });
  };
  // A QPointer, so that if the view is deleted elsewhere, the callback adds the fresh widget
  // instead of replacing a dangling one.
  QPointer<QWidget> view = build(brightness);
  layout()->addWidget(view);
  // Texts, bars and the dot are drawn for one brightness: they are made again when it changes.
  zorpa_components::followBrightness(this, brightness, [this, build, view](Brightness now) mutable {
    QWidget *fresh = build(now);
    if (view) {
      // replaceWidget returns the old layout item, which is deleted; the old widget is then
      // deleted on its own.
      delete layout()->replaceWidget(view, fresh);
      delete view;
    } else {
      layout()->addWidget(fresh);
    }
    view = fresh;
  });
}

} // namespace lorvo_app
