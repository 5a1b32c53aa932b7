#pragma once

#include "shells/platform_translucent_container.h"

#include "desktop_window_utils/desktop_window_utils.h"
#include "lorvo_db/app_settings.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace lorvo_app {

// The window's root background, by the settings of the AppSettingsBloc above it: with
// `translucent` on, the child sits on a PlatformTranslucentContainer; with it off, on solid white
// (light) or black (dark). A settings change only repaints and moves the child between the two:
// the child (and the cores below it) is never rebuilt. Made inside the app core's providers.
class SettingsTranslucentContainer : public QWidget {
  Q_OBJECT
public:
  explicit SettingsTranslucentContainer(
      QWidget *parent,
      std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils = nullptr);

  // Shows `child` (owned from now on).
  void setChild(QWidget *child);
  QWidget *child() const { return child_; }
  // The material container while `translucent` is on, else nullptr.
  PlatformTranslucentContainer *material() const { return material_; }
  // The solid colour painted while `translucent` is off.
  static QColor solidColor(zorpa_components::Brightness brightness);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void apply(const std::optional<lorvo_db::AppSettings> &settings);
  void place();

  std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils_;
  std::optional<lorvo_db::AppSettings> settings_;
  QPointer<QWidget> child_;
  QPointer<PlatformTranslucentContainer> material_;
};

} // namespace lorvo_app
