/*
 * Hosts a LorvoApp whose look follows the app settings and the desktop's appearance. mountApp
 * builds the app from the settings bloc provided above this widget, if there is one, and
 * subscribes to settings and desktop changes. Every change goes through apply, which always sets
 * the window brightness. It restyles the app, switches language and calls lookChanged only when
 * the derived look differs.
 */
#include "shells/themed_shell.h"

#include "frames/provided_slot.h"
#include "shells/qt_translations.h"
#include "shells/system_appearance.h"

#include "lorvo_db/app_settings_bloc.h"
#include "platform/network/network_language.h"
#include "runtime/tasks.h"

namespace lorvo_app {

namespace {
// Qt's own views and the network layer's failure texts speak the interface's language.
void useLanguage(const QString &languageCode) {
  useQtTranslations(languageCode);
  platform::setNetworkLanguage(languageCode);
}
} // namespace

// Without injected window utilities the shell makes the desktop ones, so windowUtils_ is never
// null.
ThemedShell::ThemedShell(
    std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils, QWidget *parent)
    : QWidget(parent),
      windowUtils_(windowUtils != nullptr
                       ? std::move(windowUtils)
                       : std::make_shared<lorvo_native_tools::DesktopWindowUtils>()) {}

void ThemedShell::mountApp(QWidget *slot, zorpa_components::App::HomeBuilder home) {
  auto *settings = zorpa_utils::BlocProvider::maybeOf<lorvo_db::AppSettingsBloc>(this);
  // With no settings bloc above this widget, settings_ stays empty and the look is whatever
  // shellLookFor gives for an empty value.
  settings_ = settings != nullptr ? settings->appSettings.value() : std::nullopt;
  look_ = shellLookFor(settings_);
  app_ = new LorvoApp(look_, std::move(home), slot);
  fillSlot(slot, app_);
  useLanguage(app_->resolvedLocale().languageCode);
  // look_ already matches here, so this first apply normally only passes the brightness to the
  // window.
  apply(settings_);
  if (settings != nullptr) {
    settings->appSettings.listenChanges(
        this, [this](const std::optional<lorvo_db::AppSettings> &value) { apply(value); });
  }
  // The desktop's brightness or language matters while the settings say "system".
  connect(&SystemAppearance::instance(), &SystemAppearance::changed, this,
          [this] { apply(settings_); });
}

void ThemedShell::apply(const std::optional<lorvo_db::AppSettings> &settings) {
  settings_ = settings;
  const ShellLook look = shellLookFor(settings);
  runtime::fireAndForget(windowUtils_->setBrightness(look.brightness),
                         "setting the window's appearance");
  // The brightness goes out before this check, so the window follows even when the look is
  // unchanged.
  if (look == look_) {
    return;
  }
  look_ = look;
  if (app_) {
    app_->setLook(look);
    useLanguage(app_->resolvedLocale().languageCode);
  }
  lookChanged();
}

} // namespace lorvo_app
