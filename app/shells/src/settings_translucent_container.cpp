/*
 * Places the app on a background that follows the stored settings and the system appearance.
 * Without translucency it is a solid black or white fill; with it, a
 * `PlatformTranslucentContainer` material sits between this widget and its child. Each settings
 * change and each system change runs `apply`, which makes, updates or removes the material.
 * `apply` then lets `place` move the single child to whichever widget should hold it.
 */
#include "shells/settings_translucent_container.h"

#include "shells/shell_look.h"
#include "shells/system_appearance.h"

#include "lorvo_db/app_settings_bloc.h"
#include "zorpa_utils/bloc_provider.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {

using zorpa_components::Brightness;

SettingsTranslucentContainer::SettingsTranslucentContainer(
    QWidget *parent, std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils)
    : QWidget(parent),
      windowUtils_(windowUtils != nullptr
                       ? std::move(windowUtils)
                       : std::make_shared<lorvo_native_tools::DesktopWindowUtils>()) {
  setObjectName(QStringLiteral("settingsTranslucentContainer"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The settings are always there once the app core exists; the default record stands in
  // while the stored one is being read.
  auto &settings = zorpa_utils::BlocProvider::of<lorvo_db::AppSettingsBloc>(this);
  apply(settings.appSettings.value());
  settings.appSettings.listenChanges(
      this, [this](const std::optional<lorvo_db::AppSettings> &value) { apply(value); });
  // A system change reapplies the last settings, so the `system` theme mode follows the desktop.
  connect(&SystemAppearance::instance(), &SystemAppearance::changed, this,
          [this] { apply(settings_); });
}

QColor SettingsTranslucentContainer::solidColor(Brightness brightness) {
  return brightness == Brightness::dark ? zorpa_components::colors::black
                                        : zorpa_components::colors::white;
}

void SettingsTranslucentContainer::setChild(QWidget *child) {
  delete child_.data();
  child_ = child;
  place();
}

void SettingsTranslucentContainer::apply(const std::optional<lorvo_db::AppSettings> &settings) {
  settings_ = settings;
  const lorvo_db::AppSettings current = settings.value_or(lorvo_db::AppSettings{});
  if (current.translucent) {
    if (!material_) {
      material_ = new PlatformTranslucentContainer(current, windowUtils_->canBeTranslucent(), this);
      layout()->addWidget(material_);
      material_->show();
    } else {
      material_->setSettings(current);
    }
  } else if (material_) {
    // The child moves out first, so that it survives the material.
    if (child_) {
      child_->setParent(this);
    }
    delete material_.data();
  }
  place();
  update();
}

void SettingsTranslucentContainer::place() {
  if (!child_) {
    return;
  }
  if (material_) {
    // The material's `setChild` reparents the child and adds it to the material's layout; calling
    // it only when the parent differs keeps the child from being added twice.
    if (child_->parentWidget() != material_) {
      material_->setChild(child_);
    }
  } else if (child_->parentWidget() != this || layout()->indexOf(child_) < 0) {
    child_->setParent(this);
    layout()->addWidget(child_);
    child_->show();
  }
}

void SettingsTranslucentContainer::paintEvent(QPaintEvent *) {
  // The material covers the whole area and paints itself.
  if (material_) {
    return;
  }
  QPainter painter(this);
  painter.fillRect(rect(), solidColor(effectiveBrightness(settings_)));
}

} // namespace lorvo_app
