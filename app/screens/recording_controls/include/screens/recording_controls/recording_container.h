#pragma once

#include "zorpa_components/colors.h"

#include <QWidget>

namespace lorvo_app {

// The record bar: in the compact home layout the history button, then the status area and the
// record button. It rebuilds with the dictation's "is recording" flag; the button stops a
// running recording and starts one otherwise. Finds DictationBloc (and NavigationBloc for the
// history button) above its parent.
class RecordingContainer : public QWidget {
  Q_OBJECT
public:
  RecordingContainer(zorpa_components::Brightness brightness, bool showHistoryButton,
                     QWidget *parent);
  static QColor historyButtonBackground(zorpa_components::Brightness brightness);
};

} // namespace lorvo_app
