#pragma once

#include "shells/lorvo_app.h"
#include "shells/shell_look.h"

#include "desktop_window_utils/desktop_window_utils.h"
#include "lorvo_db/app_settings.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace lorvo_app {

// What the three shells share: they follow the settings of the AppSettingsBloc above them (none
// while it has no value), show a LorvoApp in the settings' brightness and language, let Qt's own
// views speak that language, and set the native window's appearance to that brightness at every
// settings value. Made inside the app core's providers.
class ThemedShell : public QWidget {
  Q_OBJECT
public:
  LorvoApp *lorvoApp() const { return app_; }
  const ShellLook &look() const { return look_; }

protected:
  // `windowUtils` nullptr: DesktopWindowUtils on the registry's window service.
  ThemedShell(std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils,
              QWidget *parent);

  // Makes the LorvoApp in `slot` with `home`, then follows the settings.
  void mountApp(QWidget *slot, zorpa_components::App::HomeBuilder home);
  // Called after the brightness or the language changed (not at the first value).
  virtual void lookChanged() {}

private:
  void apply(const std::optional<lorvo_db::AppSettings> &settings);

  std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils_;
  std::optional<lorvo_db::AppSettings> settings_;
  ShellLook look_;
  QPointer<LorvoApp> app_;
};

} // namespace lorvo_app
