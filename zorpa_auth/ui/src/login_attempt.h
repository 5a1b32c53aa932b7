#pragma once

#include "zorpa_auth/login_result.h"

#include "zorpa_utils/data_subject.h"
#include "runtime/lifetime.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorpa_auth_ui::detail {

// The subjects of a login form, valid while `owner` is.
struct LoginForm {
  runtime::LifetimeRef owner;
  zorpa_utils::DataSubject<std::optional<zorpa_auth::LoginError>> *loginError;
  zorpa_utils::DataSubject<bool> *isLoading;
};

// The end of a form's attempt, once the error is cleared and loading published: waits for
// `request`, publishes a failed result's error or `unexpected(error text)` for a failure of the
// call, and clears loading. Touches the form only while it is alive. Never raises.
QCoro::Task<> runLoginAttempt(LoginForm form, QCoro::Task<zorpa_auth::LoginResult> request,
                              std::function<zorpa_auth::LoginError(std::string)> unexpected);

} // namespace zorpa_auth_ui::detail
