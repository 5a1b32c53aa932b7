/*
 * Keeps the shown page, its history and the window size in step. Every page change, and every
 * change of the settings' home page type, recomputes the size from the current page and type and
 * hands it to a resize that is not awaited. The history grows only through changeState with
 * addToHistory and shrinks only through goBack.
 */
#include "blocs/navigation/navigation_bloc.h"

#include "runtime/tasks.h"

namespace lorvo_app {

namespace {

// No settings yet counts as the expanded home page.
lorvo_db::HomePageType homePageTypeOf(const std::optional<lorvo_db::AppSettings> &settings) {
  return settings ? settings->homePageType : lorvo_db::HomePageType::expanded;
}

// The utils arrive as a shared_ptr by value, so the coroutine keeps them alive while suspended,
// even after the bloc is gone.
QCoro::Task<> resizeWindow(std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> utils,
                           QSize size) {
  QCoro::Task<> resizing = utils->resize(size.height(), size.width());
  co_await std::move(resizing);
}

} // namespace

// homePageType_ reads this->settings, not the parameter. The parameter has already been moved into
// that member, which is declared and initialised first.
NavigationBloc::NavigationBloc(
    std::shared_ptr<lorvo_db::AppSettingsBloc> settings,
    std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils)
    : settings(std::move(settings)),
      windowUtils_(windowUtils ? std::move(windowUtils)
                               : std::make_shared<lorvo_native_tools::DesktopWindowUtils>()),
      homePageType_(homePageTypeOf(this->settings->appSettings.value())) {
  // Only a change of type resizes. lifetime_ ends this listener with the bloc.
  this->settings->appSettings.listen(lifetime_, [this](const auto &value) {
    const lorvo_db::HomePageType type = homePageTypeOf(value);
    if (type != homePageType_) {
      homePageType_ = type;
      updateWindowSize();
    }
  });
  // The listener leaves the size alone while the type is unchanged, so the first size is set here.
  updateWindowSize();
}

QSize NavigationBloc::windowSizeFor(const NavigationState &state,
                                    lorvo_db::HomePageType homePageType) {
  if (std::holds_alternative<HomeNavigationState>(state) &&
      homePageType == lorvo_db::HomePageType::small) {
    return QSize(320, 120);
  }
  return QSize(450, 600);
}

// The state is published before the size is computed, since updateWindowSize reads state.value().
void NavigationBloc::changeState(NavigationState newState, bool addToHistory) {
  state.add(newState);
  updateWindowSize();
  if (addToHistory) {
    history_.push_back(std::move(newState));
  }
}

// The last entry is the page shown, so after popping it the new last entry is shown without adding
// it again. For example, [History, Settings] becomes [History], and History is shown.
void NavigationBloc::goBack() {
  if (!history_.empty()) {
    history_.pop_back();
  }
  if (!history_.empty()) {
    changeState(history_.back(), false);
  } else {
    changeState(HomeNavigationState{}, false);
  }
}

// The size is taken now from the current state and type; the resize itself runs later, and its
// failures are reported under this label.
void NavigationBloc::updateWindowSize() {
  runtime::fireAndForget(
      resizeWindow(windowUtils_, windowSizeFor(state.value(), homePageType_)),
      "resizing the window");
}

} // namespace lorvo_app
