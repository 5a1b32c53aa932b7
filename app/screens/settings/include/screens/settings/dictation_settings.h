#pragma once

#include <QCoroTask>
#include <QWidget>

namespace lorvo_app {

class DictationBloc;

// The tiles of the section "Diktieren", each rebuilding from the component it reads.

// "Hotkey": the current hotkey on a chip; a tap opens the hotkey setup modal and stores the
// list it returns.
class HotkeySettingsTile : public QWidget {
  Q_OBJECT
public:
  explicit HotkeySettingsTile(QWidget *parent = nullptr);
};

// "Diktiergerät": whether a supported dictation microphone is attached (HidBloc's connection
// map); no tap action.
class SupportedDevicesTile : public QWidget {
  Q_OBJECT
public:
  explicit SupportedDevicesTile(QWidget *parent = nullptr);
};

// "Mikrofon": the chosen input device ("Standard" for the system's default); a tap opens the
// input-device picker.
class InputDeviceToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit InputDeviceToggleTile(QWidget *parent = nullptr);
};

// "Automatisches Einfügen": how a transcript is delivered.
class AutoPasteTypeToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit AutoPasteTypeToggleTile(QWidget *parent = nullptr);
};

// "Sprachmodus": all languages or German only.
class LanguageModeToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit LanguageModeToggleTile(QWidget *parent = nullptr);
};

// The input-device picker over the DictationBloc's live device list, with "Zurücksetzen"
// (the system's default device) and "Aktualisieren" (read the devices again) in its header.
// Completes when the picker closes; a pick or a reset is written to the settings.
QCoro::Task<> openSelectInputDeviceModal(QWidget *context);

// The section "Diktieren" with its five tiles, built below `context` (which must be below the
// providers of the components they read).
QWidget *buildDictationSection(QWidget *context);

} // namespace lorvo_app
