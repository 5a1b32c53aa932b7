#pragma once

#include "screens/hotkey_setup/setup_hotkeys_listener_bloc.h"

#include "zorpa_components/animated_value.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace lorvo_app {

// The modal in which the user records a new dictation hotkey by pressing it. It opens
// capturing; "Save" completes with the captured list, any other close with nothing. It changes
// no setting itself: the caller stores what it returns.
//
//   std::optional<std::vector<LogicalKeyId>> keys = co_await
//   ChangeHotkeysModal(current).open(this);
class ChangeHotkeysModal {
public:
  static constexpr const char *kTitle = "Set Hotkeys & Test HID Devices";

  explicit ChangeHotkeysModal(std::vector<LogicalKeyId> hotkeys) : hotkeys_(std::move(hotkeys)) {}

  QCoro::Task<std::optional<std::vector<LogicalKeyId>>> open(QWidget *context) const;

  // The modal's content on the component provided above `context`.
  static QWidget *buildContent(QWidget *context);

private:
  std::vector<LogicalKeyId> hotkeys_;
};

// The area that captures keys: it holds the keyboard focus while listening and hands every key
// event it receives to the component. A tap on its card stops or starts listening.
class HotkeyInputArea : public QWidget {
  Q_OBJECT
public:
  HotkeyInputArea(SetupHotkeysListenerBloc &bloc, QWidget *parent = nullptr);

protected:
  bool event(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

private:
  SetupHotkeysListenerBloc &bloc_;
};

// The blue microphone whose scale runs once from 0.8 to 1.2 over 600 ms when it is shown.
class AnimatedListeningIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSize = 40;
  explicit AnimatedListeningIndicator(QWidget *parent = nullptr);
  double scale() const { return scale_.value(); }
  // The microphone's colour for the brightness the indicator is shown under.
  QColor color() const;
  QSize sizeHint() const override { return {kSize * 6 / 5, kSize * 6 / 5}; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  zorpa_components::AnimatedValue scale_;
};

} // namespace lorvo_app
