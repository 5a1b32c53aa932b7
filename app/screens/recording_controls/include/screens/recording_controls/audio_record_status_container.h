#pragma once

#include "screens/recording_controls/record_bar_surface.h"

#include "blocs/dictation/dictation_recording_controller.h"
#include "blocs/dictation/dictation_recording_status.h"

#include "zorpa_components/colors.h"

#include <QWidget>

namespace lorvo_app {

// "Klicke den Aufnahme-Button oder halte <hotkey> gedrückt, um die Transkription starten" in
// 9 pt, with the hotkey of the current settings (AppSettingsBloc above the parent).
class RecordingInstruction : public QWidget {
  Q_OBJECT
public:
  RecordingInstruction(zorpa_components::Brightness brightness, QWidget *parent);
  static QString textFor(const std::string &hotkeyText);
};

// The line of a dictation's status: nothing while it starts, "Aufnahme läuft...", the turning
// arrow with "Konvertieren...", "Aufnahme beendet", or "Fehler bei der Aufnahme" in red, which
// explains the error in a modal when tapped.
QWidget *buildRecordingStatusText(QWidget *context, DictationRecordingStatus status,
                                  DictationRecordingController &controller,
                                  zorpa_components::Brightness brightness);

// The message the error modal shows for the controller's current transcription error.
QString recordingErrorMessage(const std::shared_ptr<const TranscribeError> &error);

// The status area of the record bar: the instruction while nothing happens, else the level
// history above the status line and the time. Rebuilds with the dictation's status. It stands on
// `surface`, whose colour the level history paints.
class AudioRecordStatusContainer : public QWidget {
  Q_OBJECT
public:
  AudioRecordStatusContainer(bool isRecording, DictationRecordingController &controller,
                             zorpa_components::Brightness brightness, RecordBarSurface surface,
                             QWidget *parent);
};

} // namespace lorvo_app
