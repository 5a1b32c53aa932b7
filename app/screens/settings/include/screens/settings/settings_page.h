#pragma once

#include <QWidget>

#include <functional>

namespace lorvo_app {

// What a shell hands the settings page. The section builders are called with a view below the
// page's providers and return a SettingsSection (or nullptr for none).
struct SettingsPageOptions {
  bool showDictation = false;
  std::function<QWidget *(QWidget *)> topSection;
  std::function<QWidget *(QWidget *)> extraSection;
  std::function<void()> backAction;
};

// The one settings page of both shells: the optional top section, "App", "Diktieren" (when
// shown), the permission block, the optional extra section, "Weiteres", "Updates" and the
// version, in a page frame titled "Einstellungen" with the shell's back action. The logo is the
// home action: the signed-in home page when a NavigationBloc is above the page, else the login
// overview.
class SettingsPage : public QWidget {
  Q_OBJECT
public:
  SettingsPage(SettingsPageOptions options, QWidget *parent);

  // The sections of the signed-in shell: "Account" with the account tile, "Datenschutz" with
  // the training consent.
  static QWidget *accountSection(QWidget *context);
  static QWidget *privacySection(QWidget *context);
};

} // namespace lorvo_app
