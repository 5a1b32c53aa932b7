#pragma once

#include "lorvo_db/recording.h"

#include "zorpa_components/colors.h"
#include "zorpa_components/hover_popup.h"

#include <QWidget>

namespace lorvo_app {

// One recording of the history: a card with the transcript (a tap copies it) and, while the
// pointer is on it, a badge with the creation time above and the actions below: "Training"
// (opens the details page) or the training badge, "Kopieren" and "Löschen". Finds its components
// (DictationBloc, NavigationBloc, RecordingDetailsBloc) above its parent when an action runs.
class RecordingTile : public QWidget {
  Q_OBJECT
public:
  RecordingTile(lorvo_db::Recording recording, QWidget *parent = nullptr);

  const lorvo_db::Recording &recording() const { return recording_; }
  zorpa_components::HoverPopup2 *hoverPopup() const { return popup_; }

  // The height the tile takes at `width`.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  static QColor borderColor(bool hovering);
  // The background of the pop-up action buttons.
  static QColor actionBackground(zorpa_components::Brightness brightness);

private:
  lorvo_db::Recording recording_;
  zorpa_components::HoverPopup2 *popup_;
};

} // namespace lorvo_app
