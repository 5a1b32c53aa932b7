/*
 * Keeps the shown core in step with the auth session. Each session value is mapped by
 * nextSessionCoreStep to keep, show loading, build the login core or build the authenticated core.
 * Loading and login are shown at once. Authenticated cores are built through builds_ and shown,
 * when ready, with the id they were built for. targetSessionId_ is the session the follower aims
 * to show and shownSessionId_ the one on screen. listen must be called before values flow, and
 * retry re-runs the holder's current value.
 */
#include "cores/session_core_follower.h"

#include "runtime/tasks.h"

namespace lorvo_app {

SessionCoreStep nextSessionCoreStep(const zorpa_auth::AuthSessionState &value,
                                    const std::optional<std::string> &targetSessionId) {
  // Loading wins over every other state.
  if (value.isLoading())
    return SessionCoreStep::showLoading;
  if (!value.isSignedIn() || !value.session())
    return SessionCoreStep::buildLogin;
  // For example, with target "s1", a renewed "s1" session keeps the core. With no target, or a
  // different id, a new build starts.
  if (targetSessionId && *targetSessionId == value.session()->id)
    return SessionCoreStep::keep;
  return SessionCoreStep::buildAuthenticated;
}

SessionCoreFollower::SessionCoreFollower(
    zorpa_utils::DataSubject<zorpa_auth::AuthSessionState> *sessionHolder, BuildLogin buildLogin,
    BuildAuthenticated buildAuthenticated, OnShow onShow, OnFailed onFailed)
    : sessionHolder_(sessionHolder), buildLogin_(std::move(buildLogin)),
      buildAuthenticated_(std::move(buildAuthenticated)), onShow_(std::move(onShow)),
      onFailed_(std::move(onFailed)),
      builds_(
          [this](std::shared_ptr<AuthenticatedCore> core) {
            // The core is shown with the id recorded when a build was last started.
            show(std::move(core), buildingSessionId_);
          },
          [this](std::exception_ptr error) {
            // The shown core stays; a renewal of its session keeps it again.
            targetSessionId_ = shownSessionId_;
            if (onFailed_)
              onFailed_(error);
            else
              runtime::reportUncaughtError(error, "building the signed-in core");
          }) {}

SessionCoreFollower::SessionCoreFollower(std::shared_ptr<AppCore> appCore,
                                         std::shared_ptr<ServerCore> serverCore,
                                         AuthenticatedCoreServices services, OnShow onShow,
                                         OnFailed onFailed)
    : SessionCoreFollower(
          &serverCore->authBloc->apiController().session(),
          [serverCore] { return buildLoginCore(*serverCore); },
          [appCore, serverCore, services](BuildTicket ticket) {
            return buildAuthenticatedCore(appCore, serverCore, services, ticket);
          },
          std::move(onShow), std::move(onFailed)) {}

SessionCoreFollower::~SessionCoreFollower() = default;

void SessionCoreFollower::listen() {
  // Without a holder, nothing is followed and retry does nothing.
  if (!sessionHolder_)
    return;
  sessionHolder_->listen(lifetime_,
                         [this](const zorpa_auth::AuthSessionState &value) { follow(value); });
}

void SessionCoreFollower::follow(const zorpa_auth::AuthSessionState &value) {
  switch (nextSessionCoreStep(value, targetSessionId_)) {
  case SessionCoreStep::keep:
    return;
  case SessionCoreStep::showLoading:
    // The pending build is cancelled and the target cleared, so a later sign-in with the same id
    // builds again.
    builds_.cancel();
    targetSessionId_.reset();
    show(LoadingSessionCore{}, std::nullopt);
    return;
  case SessionCoreStep::buildLogin: {
    builds_.cancel();
    targetSessionId_.reset();
    show(buildLogin_(), std::nullopt);
    return;
  }
  case SessionCoreStep::buildAuthenticated:
    // The target is set before the build starts, so a repeated value for the same session during
    // the build yields keep rather than a second build.
    targetSessionId_ = value.session()->id;
    buildingSessionId_ = targetSessionId_;
    builds_.start(buildAuthenticated_);
    return;
  }
}

void SessionCoreFollower::retry() {
  if (sessionHolder_)
    follow(sessionHolder_->value());
}

void SessionCoreFollower::show(SessionCoreView view, std::optional<std::string> sessionId) {
  shown_ = std::move(view);
  shownSessionId_ = std::move(sessionId);
  // Copies, and last: the owner may drop this follower while it handles the new view.
  const SessionCoreView shown = shown_;
  const OnShow onShow = onShow_;
  onShow(shown);
}

} // namespace lorvo_app
