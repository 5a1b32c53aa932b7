/*
 * Drives NavigationBloc through a real DesktopWindowUtils on a simulated 450 x 600 window at (100,
 * 200), with settings kept in simulated preferences. It checks window frames, the history,
 * published states and error reporting. Settings changes go through setHomePageType, which waits
 * for the update and then drains events so that the bloc's listener has run. LoginNavigationBloc
 * is tested on its own, without the fixture.
 */
#include "blocs/navigation/navigation_bloc.h"

#include "lorvo_db/app_settings_builder.h"
#include "platform/preferences/simulated_preferences.h"
#include "platform/window/simulated_window.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lorvo_app {
namespace {

using lorvo_db::AppSettings;
using lorvo_db::HomePageType;
using testing_support::drainEvents;
using testing_support::runTask;

class NavigationTest : public ::testing::Test {
protected:
  void SetUp() override {
    preferences = std::make_shared<platform::SimulatedPreferences>();
    settings = std::make_shared<lorvo_db::AppSettingsBloc>(
        std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
            lorvo_db::AppSettingsBloc::kStorePrefix, preferences));
    window = std::make_shared<platform::SimulatedWindow>(QRect(100, 200, 450, 600));
  }

  std::unique_ptr<NavigationBloc> makeBloc() {
    // The simulated window sits under a real DesktopWindowUtils, so each resize shows up as a
    // frame and as a recorded setFrame call.
    return std::make_unique<NavigationBloc>(
        settings, std::make_shared<lorvo_native_tools::DesktopWindowUtils>(window));
  }

  void setHomePageType(HomePageType type) {
    runTask(settings->updateAppSettingsBuilder([type](const AppSettings &current) {
      AppSettings changed = current;
      changed.homePageType = type;
      return changed;
    }));
    drainEvents();
  }

  QSize windowSize() const { return window->currentFrame().size(); }

  std::shared_ptr<platform::SimulatedPreferences> preferences;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  std::shared_ptr<platform::SimulatedWindow> window;
};

TEST_F(NavigationTest, SmallHomePageGivesTheCompactWindowAndExpandedTheFullOneAtOnce) {
  drainEvents();
  setHomePageType(HomePageType::small);
  auto bloc = makeBloc();
  drainEvents();
  EXPECT_EQ(bloc->homePageType(), HomePageType::small);
  // The centre of (100, 200, 450, 600) is (325, 500). 325 - 160 = 165 and 500 - 60 = 440 give the
  // frame expected below.
  EXPECT_EQ(windowSize(), QSize(320, 120));
  // Kept around the centre of the 450 x 600 window.
  EXPECT_EQ(window->currentFrame(), QRect(165, 440, 320, 120));

  // Resizing about the same centre (325, 500) restores the start: 325 - 225 = 100 and 500 - 300 =
  // 200.
  setHomePageType(HomePageType::expanded);
  EXPECT_EQ(windowSize(), QSize(450, 600));
  EXPECT_EQ(window->currentFrame(), QRect(100, 200, 450, 600));

  // A settings value that keeps the type does not resize again.
  const auto framesSet = std::count(window->calls().begin(), window->calls().end(), "setFrame");
  // Toggling floating publishes new settings with the same home page type, which the bloc's
  // listener ignores.
  runTask(settings->updateAppSettingsBuilder([](const AppSettings &current) {
    AppSettings changed = current;
    changed.floating = !current.floating;
    return changed;
  }));
  drainEvents();
  EXPECT_EQ(std::count(window->calls().begin(), window->calls().end(), "setFrame"), framesSet);
}

TEST_F(NavigationTest, EveryPageButTheSmallHomePageUsesTheFullWindow) {
  // The home page is small here, so only the home page takes 320 x 120.
  setHomePageType(HomePageType::small);
  auto bloc = makeBloc();
  drainEvents();
  const std::vector<NavigationState> pages = {
      HistoryNavigationState{}, SettingsNavigationState{}, AccountNavigationState{},
      RecordingDetailsNavigationState{}, FeedbackNavigationState{}};
  for (const NavigationState &page : pages) {
    // Returning home first makes each page in the loop a change from the compact size.
    bloc->changeState(HomeNavigationState{});
    drainEvents();
    // page.index() names the failing variant alternative in the message.
    EXPECT_EQ(windowSize(), QSize(320, 120)) << page.index();
    bloc->changeState(page);
    drainEvents();
    EXPECT_EQ(windowSize(), QSize(450, 600)) << page.index();
    EXPECT_EQ(bloc->state.value(), page);
  }
}

TEST_F(NavigationTest, GoBackWalksTheHistoryDownToTheHomePage) {
  auto bloc = makeBloc();
  std::vector<NavigationState> shown;
  runtime::Lifetime listener;
  // listenChanges, unlike listen in the login test, does not record the initial home page, as the
  // expected list shows.
  bloc->state.listenChanges(listener, [&shown](const NavigationState &s) { shown.push_back(s); });

  bloc->changeState(HistoryNavigationState{});
  bloc->changeState(SettingsNavigationState{});
  EXPECT_EQ(bloc->history().size(), 2u);
  bloc->goBack();
  EXPECT_EQ(bloc->state.value(), NavigationState(HistoryNavigationState{}));
  EXPECT_EQ(bloc->history(), std::vector<NavigationState>{HistoryNavigationState{}});
  bloc->goBack();
  EXPECT_EQ(bloc->state.value(), NavigationState(HomeNavigationState{}));
  EXPECT_TRUE(bloc->history().empty());
  // A goBack on an empty history shows the home page again and keeps the history empty.
  bloc->goBack();
  EXPECT_EQ(bloc->state.value(), NavigationState(HomeNavigationState{}));
  EXPECT_TRUE(bloc->history().empty());

  drainEvents();
  // Each changeState publishes, even when the page repeats, so the home page appears twice. The
  // list is read only after events are drained.
  EXPECT_EQ(shown, (std::vector<NavigationState>{
                       HistoryNavigationState{}, SettingsNavigationState{},
                       HistoryNavigationState{}, HomeNavigationState{}, HomeNavigationState{}}));
}

TEST_F(NavigationTest, ChangeWithoutHistoryDoesNotGrowTheHistory) {
  auto bloc = makeBloc();
  // A page shown without history is not recorded, so goBack never returns to it.
  bloc->changeState(AccountNavigationState{}, false);
  EXPECT_EQ(bloc->state.value(), NavigationState(AccountNavigationState{}));
  EXPECT_TRUE(bloc->history().empty());
  bloc->changeState(FeedbackNavigationState{});
  bloc->changeState(HistoryNavigationState{}, false);
  // Only the change made with the default addToHistory was recorded.
  EXPECT_EQ(bloc->history(), std::vector<NavigationState>{FeedbackNavigationState{}});
}

TEST_F(NavigationTest, AFailingResizeGoesToTheUncaughtErrorHandler) {
  std::vector<std::string> failures;
  runtime::ScopedUncaughtErrorHandler handler(
      [&failures](std::exception_ptr error, const std::string &what) {
        failures.push_back(what + ": " + runtime::describeError(error));
      });
  auto bloc = makeBloc();
  drainEvents();
  // The next setFrame of the simulated window fails with this text.
  window->failNext("setFrame", "window gone");
  bloc->changeState(SettingsNavigationState{});
  drainEvents();
  // The failure is reported under the label that updateWindowSize gives fireAndForget.
  EXPECT_EQ(failures, std::vector<std::string>{"resizing the window: window gone"});
  // The page was published before the resize started, so the failure leaves it in place.
  EXPECT_EQ(bloc->state.value(), NavigationState(SettingsNavigationState{}));
}

TEST_F(NavigationTest, DroppedBlocStopsFollowingTheSettings) {
  auto bloc = makeBloc();
  drainEvents();
  // Destroying the bloc ends lifetime_, which stops its settings listener.
  bloc.reset();
  const auto calls = window->calls().size();
  setHomePageType(HomePageType::small);
  // Not a single window call follows the type change.
  EXPECT_EQ(window->calls().size(), calls);
}

TEST(LoginNavigation, StartsOnTheOverviewAndPublishesEveryChange) {
  LoginNavigationBloc bloc;
  EXPECT_EQ(bloc.state.value(), LoginState::overview);
  std::vector<LoginState> shown;
  runtime::Lifetime listener;
  // listen delivers the current overview first, then each change once events are drained.
  bloc.state.listen(listener, [&shown](LoginState s) { shown.push_back(s); });
  drainEvents();
  bloc.changeState(LoginState::signUpEmail);
  drainEvents();
  bloc.changeState(LoginState::settings);
  drainEvents();
  EXPECT_EQ(shown, (std::vector<LoginState>{LoginState::overview, LoginState::signUpEmail,
                                            LoginState::settings}));
}

} // namespace
} // namespace lorvo_app
