/*
 * Maps each navigation state to a factory that makes its page, for the signed-out and signed-in
 * shells, and gathers the default services for the signed-in core. Each factory makes its page
 * under the parent it is given. Back actions hold that parent in a `QPointer`, so a press after
 * the parent is gone does nothing.
 */
#include "shells/shell_pages.h"

#include "blocs/navigation/navigation_bloc.h"
#include "screens/account/account_page.h"
#include "screens/feedback/feedback_page.h"
#include "screens/history/history_page.h"
#include "screens/home/home_page.h"
#include "screens/login/login_overview_page.h"
#include "screens/login/sign_in_email_page.h"
#include "screens/login/sign_up_email_page.h"
#include "screens/recording_details/platform_recording_playback.h"
#include "screens/recording_details/recording_details_page.h"
#include "screens/settings/settings_page.h"
#include "screens/training/training_submission_modal.h"

#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include <QPointer>

#include <type_traits>

namespace lorvo_app {

namespace {

// A factory for pages whose constructor takes only the parent.
template <typename Page> PageFactory pageOf() {
  return [](QWidget *parent) -> QWidget * { return new Page(parent); };
}

} // namespace

LoginPages defaultLoginPages() {
  return [](LoginState state) -> PageFactory {
    switch (state) {
    case LoginState::overview:
      return pageOf<LoginOverviewPage>();
    case LoginState::signInEmail:
      return pageOf<SignInEmailPage>();
    case LoginState::signUpEmail:
      return pageOf<SignUpEmailPage>();
    case LoginState::settings:
      // Signed out: no dictation, account or privacy sections; back returns to the overview.
      return [](QWidget *parent) -> QWidget * {
        SettingsPageOptions options;
        options.showDictation = false;
        QPointer<QWidget> context = parent;
        // The login navigation is looked up from the parent when back is pressed, not when the
        // page is made.
        options.backAction = [context] {
          if (context) {
            LoginNavigationBloc::of(context).changeState(LoginState::overview);
          }
        };
        return new SettingsPage(std::move(options), parent);
      };
    }
    // A state not handled by the switch gives an empty factory, which the page host shows as no
    // page.
    return {};
  };
}

AuthenticatedPages defaultAuthenticatedPages() {
  return [](const NavigationState &state) -> PageFactory {
    // `std::visit` picks the branch at compile time, and the closing `static_assert` makes any
    // newly added navigation state fail to compile until it is mapped here.
    return std::visit(
        [](const auto &shown) -> PageFactory {
          using State = std::decay_t<decltype(shown)>;
          if constexpr (std::is_same_v<State, HomeNavigationState>) {
            return pageOf<HomePage>();
          } else if constexpr (std::is_same_v<State, HistoryNavigationState>) {
            return pageOf<HistoryPage>();
          } else if constexpr (std::is_same_v<State, RecordingDetailsNavigationState>) {
            return pageOf<RecordingDetailsPage>();
          } else if constexpr (std::is_same_v<State, AccountNavigationState>) {
            return pageOf<AccountPage>();
          } else if constexpr (std::is_same_v<State, FeedbackNavigationState>) {
            return [](QWidget *parent) -> QWidget * {
              // Not owning: the server core's provider above the page keeps the component.
              std::shared_ptr<lorvo_server::LorvoBackendBloc> backend(
                  std::shared_ptr<void>(), &lorvo_server::LorvoBackendBloc::of(parent));
              QPointer<QWidget> context = parent;
              return new FeedbackPage(
                  std::move(backend),
                  [context] {
                    if (context) {
                      NavigationBloc::of(context).goBack();
                    }
                  },
                  parent);
            };
          } else {
            static_assert(std::is_same_v<State, SettingsNavigationState>);
            return [](QWidget *parent) -> QWidget * {
              SettingsPageOptions options;
              options.showDictation = true;
              // "Account" with the account tile, "Datenschutz" with the training consent.
              options.topSection = &SettingsPage::accountSection;
              options.extraSection = &SettingsPage::privacySection;
              QPointer<QWidget> context = parent;
              options.backAction = [context] {
                if (context) {
                  NavigationBloc::of(context).goBack();
                }
              };
              return new SettingsPage(std::move(options), parent);
            };
          }
        },
        state);
  };
}

// Platform playback makes the signed-in core's players, and the training submission modal makes
// its training modals.
AuthenticatedCoreServices defaultAuthenticatedCoreServices() {
  AuthenticatedCoreServices services;
  services.makePlayer = PlatformRecordingPlayback::factory();
  services.makeTrainingModal = TrainingSubmissionModal::factory();
  return services;
}

} // namespace lorvo_app
