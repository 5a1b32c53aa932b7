#pragma once

#include "lorvo_db/app_settings.h"

#include "zorpa_components/colors.h"

#include <QWidget>

namespace lorvo_app {

// Puts its child on the window's translucent material (the popover look, active, fully opaque):
// a light or dark tint, slightly see-through, over which the desktop shows where the window can
// be translucent (a compositor runs); an opaque tint where it cannot.
class PlatformTranslucentContainer : public QWidget {
  Q_OBJECT
public:
  PlatformTranslucentContainer(const lorvo_db::AppSettings &settings, bool windowCanBeTranslucent,
                               QWidget *parent = nullptr);

  void setSettings(const lorvo_db::AppSettings &settings);
  // Shows `child` filling the container (the child is only moved, never rebuilt).
  void setChild(QWidget *child);
  QWidget *child() const { return child_; }

  // The material's tint for a brightness.
  static QColor materialColor(zorpa_components::Brightness brightness, bool translucent);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  zorpa_components::Brightness brightness_;
  bool windowCanBeTranslucent_;
  QWidget *child_ = nullptr;
};

} // namespace lorvo_app
