#pragma once

#include "screens/recording_controls/record_bar_surface.h"

#include "zorpa_components/colors.h"

#include <QWidget>

namespace lorvo_app {

// The record bar: in the compact home layout the history button, then the status area and the
// record button. It rebuilds with the dictation's "is recording" flag; the button stops a
// running recording and starts one otherwise. Finds DictationBloc (and NavigationBloc for the
// history button) above its parent. Its colours are those of the brightness of the root it sits
// under: it builds its bar again when that brightness changes. `surface` is what it stands on.
class RecordingContainer : public QWidget {
  Q_OBJECT
public:
  RecordingContainer(bool showHistoryButton, RecordBarSurface surface, QWidget *parent);
  static QColor historyButtonBackground(zorpa_components::Brightness brightness);

private:
  // The bar, rebuilt with the recording flag, in the colours of `brightness_`.
  QWidget *buildBar();

  zorpa_components::Brightness brightness_;
  bool showHistoryButton_;
  RecordBarSurface surface_;
  QWidget *bar_ = nullptr;
};

} // namespace lorvo_app
