#pragma once

#include "blocs/navigation/navigation_state.h"

#include "desktop_window_utils/desktop_window_utils.h"
#include "lorvo_db/app_settings_bloc.h"

#include "runtime/lifetime.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"

#include <QSize>

#include <memory>
#include <vector>

namespace lorvo_app {

// The page the signed-in application shows, the stack of pages visited before it, and the
// window size that goes with the page: 320 x 120 for the small home page, 450 x 600 for the
// expanded home page and every other page. Window sizes are set without waiting (failures go to
// the uncaught-error handler). Main thread.
class NavigationBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(NavigationBloc)

  // Follows the home page type of `settings` (expanded while there are none) and sets the
  // window size at once. `windowUtils` nullptr: DesktopWindowUtils on the registry's window.
  explicit NavigationBloc(
      std::shared_ptr<lorvo_db::AppSettingsBloc> settings,
      std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils = nullptr);

  // Shows `state`, sets the window size and, when `addToHistory`, appends it to the history.
  void changeState(NavigationState state, bool addToHistory = true);
  // Drops the last history entry and shows the one before it; the home page when none is left.
  void goBack();

  const std::vector<NavigationState> &history() const { return history_; }
  lorvo_db::HomePageType homePageType() const { return homePageType_; }
  // The size the window takes for `state` with `homePageType`.
  static QSize windowSizeFor(const NavigationState &state, lorvo_db::HomePageType homePageType);

  const std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  zorpa_utils::DataSubject<NavigationState> state{HomeNavigationState{}};

private:
  void updateWindowSize();

  std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils_;
  lorvo_db::HomePageType homePageType_;
  std::vector<NavigationState> history_;
  runtime::Lifetime lifetime_;
};

// The signed-out page shown.
class LoginNavigationBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(LoginNavigationBloc)

  void changeState(LoginState state) { this->state.add(state); }

  zorpa_utils::DataSubject<LoginState> state{LoginState::overview};
};

} // namespace lorvo_app
