#pragma once

#include "cores/app_core.h"
#include "cores/authenticated_core.h"
#include "cores/latest_build.h"
#include "cores/login_core.h"
#include "cores/server_core.h"

#include "zorpa_auth/auth_session_state.h"
#include "runtime/lifetime.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace lorvo_app {

// The session holder has not been read yet.
struct LoadingSessionCore {
  bool operator==(const LoadingSessionCore &) const = default;
};
// What the session part of the window shows: nothing yet, the signed-out or the signed-in core.
using SessionCoreView = std::variant<LoadingSessionCore, std::shared_ptr<LoginCore>,
                                     std::shared_ptr<AuthenticatedCore>>;

// What a new value of the session holder asks for.
enum class SessionCoreStep {
  showLoading,        // the stored session is being read (again)
  buildLogin,         // signed out
  buildAuthenticated, // signed in with a session whose core is neither shown nor being built
  keep,               // the same session again (a renewal): the signed-in core stays
};

// The step for `value` when the signed-in core shown or being built (the newest one asked for)
// belongs to the session `targetSessionId` (none when the newest one asked for is not a
// signed-in core). A session with the id of that core keeps it: a renewed token is read from the
// session holder by the requests themselves, so the core, its history and a running dictation
// stay as they are.
SessionCoreStep nextSessionCoreStep(const zorpa_auth::AuthSessionState &value,
                                    const std::optional<std::string> &targetSessionId);

// Follows the session holder of one server core and hands its owner the core to show. Loading
// and signed-out values are shown at once (the login core is built synchronously); a signed-in
// value starts a signed-in build whose core is shown when it is ready. Of overlapping builds
// only the newest counts: any newer value (loading, signed out, another session) supersedes a
// running build, whose core is dropped unseen. A value that keeps the core changes nothing.
// While a build runs, `shown()` stays the earlier core, so the screen stays up until the newer
// core is ready. A failed build leaves the shown core and goes to `onFailed` (default: the
// uncaught-error handler). Destroying the follower ends its subscription and drops every build
// still running: no callback reaches its owner afterwards.
//
// The application loader keeps one per server core:
//   follower = std::make_unique<SessionCoreFollower>(appCore, serverCore, services,
//       [this](const SessionCoreView &view) { showShell(view); });
//   follower->listen(); // the current value first, then every change
//
// Main thread only; not copyable.
class SessionCoreFollower {
public:
  using BuildLogin = std::function<std::shared_ptr<LoginCore>()>;
  using BuildAuthenticated =
      std::function<QCoro::Task<std::shared_ptr<AuthenticatedCore>>(BuildTicket)>;
  using OnShow = std::function<void(const SessionCoreView &)>;
  using OnFailed = std::function<void(std::exception_ptr)>;

  // With explicit builders (tests). `sessionHolder` may be null: then only `follow` feeds it.
  SessionCoreFollower(zorpa_utils::DataSubject<zorpa_auth::AuthSessionState> *sessionHolder,
                      BuildLogin buildLogin, BuildAuthenticated buildAuthenticated, OnShow onShow,
                      OnFailed onFailed = {});
  // On the session holder of `serverCore`, with buildLoginCore and buildAuthenticatedCore.
  SessionCoreFollower(std::shared_ptr<AppCore> appCore, std::shared_ptr<ServerCore> serverCore,
                      AuthenticatedCoreServices services, OnShow onShow, OnFailed onFailed = {});
  ~SessionCoreFollower();
  SessionCoreFollower(const SessionCoreFollower &) = delete;
  SessionCoreFollower &operator=(const SessionCoreFollower &) = delete;

  // Subscribes to the session holder (its current value first); ends with the follower.
  void listen();
  // Handles one value of the session holder.
  void follow(const zorpa_auth::AuthSessionState &value);
  // Handles the session holder's current value again: after a failed signed-in build, builds
  // the signed-in core anew (once what made it fail has been put right). Without a holder,
  // nothing happens.
  void retry();

  const SessionCoreView &shown() const { return shown_; }
  // The session id of the shown signed-in core, or none.
  const std::optional<std::string> &shownSessionId() const { return shownSessionId_; }
  bool isBuilding() const { return builds_.isBuilding(); }

private:
  void show(SessionCoreView view, std::optional<std::string> sessionId);

  zorpa_utils::DataSubject<zorpa_auth::AuthSessionState> *sessionHolder_;
  BuildLogin buildLogin_;
  BuildAuthenticated buildAuthenticated_;
  OnShow onShow_;
  OnFailed onFailed_;
  SessionCoreView shown_;
  std::optional<std::string> shownSessionId_;
  // The session of the newest signed-in core asked for (shown or being built), or none.
  std::optional<std::string> targetSessionId_;
  std::optional<std::string> buildingSessionId_;
  LatestBuild<AuthenticatedCore> builds_;
  // Declared last: the subscription ends before the members it uses.
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
