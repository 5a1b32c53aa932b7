/*
 * Reads the signed-in user and then the user's settings from the backend in two sequential
 * requests, publishing each value into its holder once its reply checks out. Each step checks the
 * owner again after its wait, so a reply that arrives after the bloc is gone publishes nothing.
 */
#include "blocs/user/user_bloc.h"

#include "runtime/tasks.h"

#include <stdexcept>
#include <string>

namespace lorvo_app {

namespace {

// Returns the body only for a 2xx reply that carries one; otherwise it throws, so the caller's
// later steps never run.
template <typename T> const T &bodyOf(const lorvo_server::Response<T> &response, const char *what) {
  if (!response.isSuccessful()) {
    throw std::runtime_error(std::string(what) + " failed with HTTP status " +
                             std::to_string(response.statusCode));
  }
  if (!response.body) {
    throw std::runtime_error(std::string(what) + " answered without a body");
  }
  return *response.body;
}

} // namespace

UserBloc::UserBloc(std::shared_ptr<lorvo_server::LorvoBackendBloc> backend)
    : backend(std::move(backend)) {
  runtime::fireAndForget(refreshData(), "reading the user");
}

UserBloc::~UserBloc() = default;

QCoro::Task<> UserBloc::refreshData() {
  // Wrapping the read in the bloc's lifetime is what drops a failure that arrives after
  // destruction.
  auto reading = runtime::unlessOwnerGone(lifetime_, readUserAndSettings());
  co_await std::move(reading);
}

QCoro::Task<> UserBloc::readUserAndSettings() {
  const runtime::LifetimeRef owner = lifetime_;
  // The client is copied: calls in flight keep it alive.
  const lorvo_server::LorvoBackendApi api = backend->api();
  auto readingUser = api.authV1UserGetUserGet();
  const auto userResponse = co_await std::move(readingUser);
  const lorvo_server::AuthUser signedIn = bodyOf(userResponse, "reading the user").user;
  // The bloc may have been destroyed while the request was in flight.
  if (!owner.alive()) {
    co_return;
  }
  user.add(signedIn);

  auto readingSettings = api.userV1GetUserSettingsGet();
  const auto settingsResponse = co_await std::move(readingSettings);
  const bool training =
      bodyOf(settingsResponse, "reading the user settings").useRecordingsForTraining;
  if (!owner.alive()) {
    co_return;
  }
  userSettings.add(UserSettings{training});
}

} // namespace lorvo_app
