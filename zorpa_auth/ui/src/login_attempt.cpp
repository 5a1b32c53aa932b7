/*
 * Finishes a login attempt for both e-mail forms, publishing the outcome only while the form still
 * exists.
 */
#include "login_attempt.h"

#include "runtime/tasks.h"

namespace zorpa_auth_ui::detail {

QCoro::Task<> runLoginAttempt(LoginForm form, QCoro::Task<zorpa_auth::LoginResult> request,
                              std::function<zorpa_auth::LoginError(std::string)> unexpected) {
  std::optional<zorpa_auth::LoginError> error;
  try {
    const zorpa_auth::LoginResult result = co_await std::move(request);
    // A successful result publishes no error; the error cleared at the start stays cleared.
    if (const auto *failed = std::get_if<zorpa_auth::FailedLoginResult>(&result)) {
      error = failed->error;
    }
  } catch (...) {
    error = unexpected(runtime::describeError(std::current_exception()));
  }
  // Checked after the await because the bloc may have been destroyed meanwhile, and its subject
  // pointers would then dangle.
  if (!form.owner.alive()) {
    co_return;
  }
  if (error) {
    form.loginError->add(*error);
  }
  form.isLoading->add(false);
}

} // namespace zorpa_auth_ui::detail
