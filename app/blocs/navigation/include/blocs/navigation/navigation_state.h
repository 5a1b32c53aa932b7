#pragma once

#include <variant>

namespace lorvo_app {

// The pages of the signed-in application. None carries data.
struct HomeNavigationState {
  bool operator==(const HomeNavigationState &) const = default;
};
struct HistoryNavigationState {
  bool operator==(const HistoryNavigationState &) const = default;
};
struct SettingsNavigationState {
  bool operator==(const SettingsNavigationState &) const = default;
};
struct AccountNavigationState {
  bool operator==(const AccountNavigationState &) const = default;
};
struct RecordingDetailsNavigationState {
  bool operator==(const RecordingDetailsNavigationState &) const = default;
};
struct FeedbackNavigationState {
  bool operator==(const FeedbackNavigationState &) const = default;
};

using NavigationState =
    std::variant<HomeNavigationState, HistoryNavigationState, SettingsNavigationState,
                 AccountNavigationState, RecordingDetailsNavigationState, FeedbackNavigationState>;

// The pages of the signed-out application, in this order.
enum class LoginState { overview, signInEmail, signUpEmail, settings };

} // namespace lorvo_app
