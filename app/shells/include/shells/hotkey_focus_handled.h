#pragma once

#include "chordwatch/models/physical_key.h"
#include "chordwatch/utils/hotkey_status_controller.h"

#include <QWidget>

#include <optional>

class QKeyEvent;

namespace lorvo_app {

// The physical key of a key event of the application's window (`platform::hidUsageOfKeyEvent`):
// left and right modifiers differ where the event carries its X11 key code. Nothing for a key
// without a usage.
std::optional<chordwatch::PhysicalKey> physicalKeyOfEvent(const QKeyEvent &event);

// A focus scope around its child that takes the keyboard focus when first shown. Every key event
// for a view inside it is handed first to the status controller of the HotkeyBloc above it: the
// keys of the configured hotkey are consumed there, all others go on to the focused view. So
// holding the hotkey while the window is in front starts and ends a dictation like the global
// hotkey. While the HotkeyBloc's dictation pause is held, every key goes on to the focused view.
// Made inside the signed-in core's providers. Main thread.
class HotkeyFocusHandled : public QWidget {
  Q_OBJECT
public:
  explicit HotkeyFocusHandled(QWidget *parent);
  ~HotkeyFocusHandled() override;

  // Shows `child` filling the scope.
  void setChild(QWidget *child);
  QWidget *child() const { return child_; }

  // What the controller answered to one key event (exposed for the window's key handling).
  chordwatch::KeyEventResult handleKeyEvent(const QKeyEvent &event);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  struct SeenEvent {
    const QEvent *event = nullptr;
    quint64 timestamp = 0;
    int type = 0;
    int key = 0;
    bool operator==(const SeenEvent &) const = default;
  };

  QWidget *child_ = nullptr;
  bool focusTaken_ = false;
  SeenEvent lastSeen_;
};

} // namespace lorvo_app
