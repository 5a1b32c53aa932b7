/*
 * Builds the settings screen as one scrolling column of slivers, shown as the body of a desktop
 * container with a title, a back action and a home action. The constructor puts a leading gap
 * first, then each section that is not null, wrapped in the same padding and followed by a wider
 * gap, then the app version text and a closing gap. The order of sections is fixed: the optional
 * top section, App, optional dictation, permissions, the optional extra section, information and
 * updates. The home action depends on which navigation bloc can be reached from the page.
 */
#include "screens/settings/settings_page.h"

#include "screens/common/settings_section.h"
#include "screens/settings/account_tile.h"
#include "screens/settings/app_tiles.h"
#include "screens/settings/dictation_settings.h"
#include "screens/settings/information_settings.h"
#include "screens/settings/permission_view.h"
#include "screens/settings/use_recordings_in_training_tile.h"

#include "blocs/navigation/navigation_bloc.h"
#include "frames/desktop_container.h"
#include "zorpa_components/app_version_text.h"
#include "zorpa_components/slivers.h"

#include <QVBoxLayout>

namespace lorvo_app {
namespace {

// Wraps a section in LimitedSliverPadded so that every section added through the constructor's add
// lambda gets the same padding.
QWidget *section(QWidget *sliver) {
  return new zorpa_components::LimitedSliverPadded(sliver);
}

// NavigationBloc is checked before LoginNavigationBloc, so a page that can reach both goes to the
// signed-in home. When neither bloc is found, an empty std::function is returned.
std::function<void()> homeActionFor(QWidget *page) {
  if (auto *navigation = zorpa_utils::BlocProvider::maybeOf<NavigationBloc>(page)) {
    // The lambda captures the bloc pointer, not the page, so each later press calls the bloc found
    // at construction.
    return [navigation] { navigation->changeState(HomeNavigationState{}); };
  }
  if (auto *login = zorpa_utils::BlocProvider::maybeOf<LoginNavigationBloc>(page)) {
    return [login] { login->changeState(LoginState::overview); };
  }
  return {};
}

} // namespace

// Its QWidget*(QWidget*) shape matches the way the constructor calls topSection and extraSection.
QWidget *SettingsPage::accountSection(QWidget *context) {
  return new SettingsSection(QStringLiteral("Account"), {new AccountTile(context)});
}

QWidget *SettingsPage::privacySection(QWidget *context) {
  return new SettingsSection(QStringLiteral("Datenschutz"),
                             {new UseRecordingsInTrainingTile(context)});
}

SettingsPage::SettingsPage(SettingsPageOptions options, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsPage"));
  // The list starts with a gap of 16, so the first section does not touch the top of the scroll
  // view.
  std::vector<QWidget *> slivers{new zorpa_components::SliverGap(16)};
  // Null sections are dropped. Each section that is kept adds two slivers, the padded section and
  // a gap of 24. For example, with no optional sections and non-null information and updates
  // sections, the list holds 1 + 4×2 = 9 slivers before the version text and 11 in all.
  auto add = [&slivers](QWidget *sliver) {
    if (sliver != nullptr) {
      slivers.push_back(section(sliver));
      slivers.push_back(new zorpa_components::SliverGap(24));
    }
  };
  // topSection is an optional callable, so it is tested before it is called. Its result may still
  // be null, and add then skips it.
  if (options.topSection) {
    add(options.topSection(this));
  }
  add(new SettingsSection(QStringLiteral("App"),
                          {new ThemeModeToggleTile(this), new HomePageTypeToggleTile(this),
                           new FloatingWindowToggleTile(this),
                           new TranslucentWindowToggleTile(this)}));
  if (options.showDictation) {
    add(buildDictationSection(this));
  }
  add(new PermissionSection(this));
  if (options.extraSection) {
    add(options.extraSection(this));
  }
  add(buildInformationSection());
  add(buildUpdatesSection());
  auto *version = new zorpa_components::AppVersionText;
  version->setObjectName(QStringLiteral("appVersionText"));
  version->setAlignment(Qt::AlignCenter);
  // The version text goes in as a SliverChild rather than through section(), so it does not get
  // the section padding.
  slivers.push_back(new zorpa_components::SliverChild(version));
  slivers.push_back(new zorpa_components::SliverGap(16));
  auto *body = new zorpa_components::SliverScrollView(slivers);
  body->setObjectName(QStringLiteral("settingsScroll"));

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The back callback is moved into a local so the header lambda can own a copy. The null check
  // inside the lambda turns an empty backAction into a press that does nothing.
  std::function<void()> back = std::move(options.backAction);
  layout->addWidget(new DesktopContainer(
      DesktopContainerOptions{.title = QStringLiteral("Einstellungen"),
                              .backAction =
                                  zorpa_components::PageHeaderBackAction{[back](QWidget *) {
                                    if (back) {
                                      back();
                                    }
                                  }},
                              .homeAction = homeActionFor(this),
                              .body = body},
      this));
}

} // namespace lorvo_app
