/*
 * Holds the signed-in session as an observable value and keeps it consistent with the secure store
 * across load, sign-in, renewal, refusal and sign-out. All shared data sits in State, which
 * coroutines hold only weakly across each co_await and re-check afterwards, so the controller may
 * be destroyed mid-operation. Two counters guard ordering: publications stops a late first load
 * from overwriting a newer session, and signOutsRunning stops a renewal from being published while
 * a delete runs. runRefresh lets one renewal run at a time; callers arriving meanwhile await its
 * shared outcome.
 */
#include "zorpa_auth/zorpa_auth_api_controller.h"

#include "engine/async.h"
#include "lorvo_server/http_status.h"
#include "runtime/tasks.h"
#include "zorpa_auth/auth_logging.h"

#include <exception>

namespace zorpa_auth {

namespace {

// The one renewal in flight: its outcome so far, and the result the calls that wait for it get.
struct PendingRefresh {
  // Set only when the renewal was published; it is then saved and handed to every waiter.
  std::optional<AuthSession> result;
  // Set when the renewal threw; waiters then get the same exception.
  std::exception_ptr error;
  engine::OneShotResult<std::optional<AuthSession>> outcome;
};

} // namespace

struct ZorpaAuthApiController::State {
  State(Openapi api, AuthSessionStore store)
      : api(std::move(api)), store(std::move(store)), session(AuthSessionState::loading()) {}

  Openapi api;
  AuthSessionStore store;
  // Starts as loading until loadSavedSession or another publication replaces it.
  zorpa_utils::DataSubject<AuthSessionState> session;
  engine::Stream<std::string> sessionNotStored;
  engine::Stream<int> sessionEnded;
  // Counts this controller's own publications, so that a slow first load does not overwrite
  // a session set meanwhile.
  std::uint64_t publications = 0;
  // Non-null while a renewal runs; that renewal clears it when it ends.
  std::shared_ptr<PendingRefresh> pendingRefresh;
  // Sign-outs whose delete is still running: a renewal finishing meanwhile is not published.
  int signOutsRunning = 0;

  // Empty when the published state carries no session, e.g. while loading or signed out.
  std::optional<AuthSession> currentSession() const { return session.value().session(); }

  void publish(AuthSessionState value) {
    ++publications;
    session.add(std::move(value));
  }

  // The same id as the current session means a renewal of it; any other id, or no current session,
  // counts as a new sign-in.
  void publishSession(AuthSession next) {
    const auto current = currentSession();
    publish(current && current->id == next.id ? AuthSessionState::renewed(std::move(next))
                                              : AuthSessionState::signedIn(std::move(next)));
  }
};

namespace {

using State = ZorpaAuthApiController::State;

// Reads the store once at construction and publishes signed in or signed out, unless something
// else was published meanwhile.
QCoro::Task<> loadSavedSession(std::weak_ptr<State> weak) {
  std::uint64_t publicationsAtStart = 0;
  std::optional<AuthSessionStore> store;
  if (auto state = weak.lock()) {
    publicationsAtStart = state->publications;
    store = state->store;
  } else {
    co_return;
  }
  std::optional<AuthSession> saved;
  try {
    saved = co_await store->readSession();
  } catch (const std::exception &error) {
    // Loading must end with a value: a store that cannot be read counts as signed out.
    qCInfo(lcAuth).noquote() << "Could not read the saved session:" << error.what();
  }
  qCInfo(lcAuth).noquote() << QString::fromStdString(
      "Loaded saved session: " + (saved ? saved->toString() : std::string("null")));
  const auto state = weak.lock();
  // e.g. publications is 0 at start, a sign-in published during the read makes it 1, so the saved
  // value is dropped.
  if (!state || state->publications != publicationsAtStart) {
    co_return;
  }
  state->publish(saved ? AuthSessionState::signedIn(*saved) : AuthSessionState::signedOut());
}

// The service refused to renew `refused`: the stored session is deleted, then signed out is
// published and the reason told, unless the session was replaced or a sign-out runs meanwhile.
QCoro::Task<> endRefusedSession(std::weak_ptr<State> weak, AuthSession refused, int status,
                                std::string reason) {
  // Does nothing when a sign-out already runs or the current session is no longer the refused one.
  std::optional<AuthSessionStore> store;
  if (const auto state = weak.lock();
      state && state->signOutsRunning == 0 && state->currentSession() == refused) {
    store = state->store;
    // Raised for the delete's duration so runRefresh does not publish a renewal meanwhile.
    ++state->signOutsRunning;
  } else {
    co_return;
  }
  qCInfo(lcAuth).noquote() << QString::fromStdString("The session was refused (" + reason +
                                                     "), signing out");
  try {
    co_await store->deleteSession();
  } catch (...) {
    // Signed out all the same: the session opens nothing any more. A copy left in the store
    // signs in at the next start and is refused again there.
    qCInfo(lcAuth).noquote() << QString::fromStdString(
        "Could not delete the refused session: " +
        runtime::describeError(std::current_exception()));
  }
  const auto state = weak.lock();
  if (!state) {
    co_return;
  }
  --state->signOutsRunning;
  // A session set during the delete is kept; only the refused one is replaced by signed out and
  // reported.
  if (state->currentSession() == refused) {
    state->publish(AuthSessionState::signedOut());
    state->sessionEnded.publish(status);
  }
}

// Only 401 and 403 end the session; other failed statuses leave it in place.
bool isRefusal(int status) {
  return status == 401 || status == 403;
}

// The first caller renews the current session; callers arriving while it runs await its outcome
// and get the same optional or exception. Returns empty with no state, no session or an empty
// token.
QCoro::Task<std::optional<AuthSession>> runRefresh(std::weak_ptr<State> weak) {
  std::optional<AuthSession> renewing;
  std::shared_ptr<PendingRefresh> pending;
  std::optional<Openapi> api;
  std::optional<AuthSessionStore> store;
  std::shared_ptr<PendingRefresh> running;
  {
    const auto state = weak.lock();
    if (!state) {
      co_return std::nullopt;
    }
    // Read and set with no co_await in between, so two callers cannot both start a renewal.
    running = state->pendingRefresh;
    if (!running) {
      renewing = state->currentSession();
      if (!renewing || renewing->token.empty()) {
        co_return std::nullopt;
      }
      pending = std::make_shared<PendingRefresh>();
      state->pendingRefresh = pending;
      api = state->api;
      store = state->store;
    }
  }
  if (running) {
    // Waits without holding the controller, which may go away meanwhile.
    QCoro::Task<std::optional<AuthSession>> waiting = running->outcome.wait();
    std::optional<AuthSession> shared = co_await std::move(waiting);
    co_return shared;
  }

  try {
    // Runs without holding State; the controller may be destroyed before the reply.
    const auto reply = co_await api->v1UserRefreshSessionPost(renewing->token);
    if (reply.isSuccessful() && reply.body) {
      if (!reply.body->expiresAt) {
        throw lorvo_server::ModelFormatError(
            "V1UserRefreshSessionPost$Response: \"expires_at\" is missing");
      }
      // Only the expiry changes: the renewed session keeps its id and token.
      const AuthSession renewed{renewing->id, renewing->token, *reply.body->expiresAt};
      const auto state = weak.lock();
      // Published only if no sign-out runs and the session is still the one being renewed, so a
      // session replaced meanwhile is not overwritten.
      if (state && state->signOutsRunning == 0 && state->currentSession() == renewing) {
        state->publishSession(renewed);
        pending->result = renewed;
      }
    }
    // Saved only when published; a successful but unpublished renewal returns empty.
    if (pending->result) {
      co_await store->saveSession(*pending->result);
    } else if (isRefusal(reply.statusCode)) {
      // With no phrase in the reply, the standard phrase for the status is used after the number.
      const QByteArray phrase = reply.reasonPhrase.isEmpty()
                                    ? lorvo_server::standardReasonPhrase(reply.statusCode)
                                    : reply.reasonPhrase;
      co_await endRefusedSession(weak, *renewing, reply.statusCode,
                                 std::to_string(reply.statusCode) + " " + phrase.toStdString());
    }
  } catch (...) {
    // Any failure, including a missing expiry or a failed save, goes to the waiters and is
    // rethrown to this caller.
    pending->error = std::current_exception();
  }

  // Cleared only if it still points at this renewal.
  if (const auto state = weak.lock(); state && state->pendingRefresh == pending) {
    state->pendingRefresh.reset();
  }
  if (pending->error) {
    pending->outcome.fail(pending->error);
    std::rethrow_exception(pending->error);
  }
  pending->outcome.complete(pending->result);
  // A copy: QCoro moves from what co_return names, and the waiters still read the result.
  std::optional<AuthSession> result = pending->result;
  co_return result;
}

} // namespace

ZorpaAuthApiController::ZorpaAuthApiController(
    std::string authBaseUrl, std::shared_ptr<zorpa_utils::KeyValueStore> secureStore,
    lorvo_server::HttpClientOptions options)
    : state_(std::make_shared<State>(Openapi::create(std::move(authBaseUrl), options),
                                     AuthSessionStore(std::move(secureStore)))) {
  // Loading starts at once and runs detached; the session stays loading until it ends.
  runtime::fireAndForget(loadSavedSession(state_), "loading the saved session");
}

ZorpaAuthApiController::~ZorpaAuthApiController() = default;

const Openapi &ZorpaAuthApiController::api() const {
  return state_->api;
}

const AuthSessionStore &ZorpaAuthApiController::sessionStore() const {
  return state_->store;
}

zorpa_utils::DataSubject<AuthSessionState> &ZorpaAuthApiController::session() {
  return state_->session;
}

std::optional<AuthSession> ZorpaAuthApiController::currentSession() const {
  return state_->currentSession();
}

void ZorpaAuthApiController::publish(AuthSessionState state) {
  state_->publish(std::move(state));
}

// Publishes first, then saves, so a failed save throws after the session is already visible.
QCoro::Task<> ZorpaAuthApiController::setSession(AuthSession session) {
  state_->publishSession(session);
  const AuthSessionStore store = state_->store;
  co_await store.saveSession(std::move(session));
}

// Saves first, then publishes whatever the save did; a failed save is logged and sent on
// sessionNotStored, and the session is kept for this run only.
QCoro::Task<> ZorpaAuthApiController::storeThenPublishSession(AuthSession session) {
  const std::weak_ptr<State> weak = state_;
  const AuthSessionStore store = state_->store;
  std::optional<std::string> refusal;
  try {
    co_await store.saveSession(session);
  } catch (...) {
    // The store's error names the operation, never the session it was given.
    refusal = runtime::describeError(std::current_exception());
  }
  const auto state = weak.lock();
  if (!state) {
    co_return;
  }
  state->publishSession(std::move(session));
  if (refusal) {
    qCInfo(lcAuth).noquote() << QString::fromStdString(
        "The new session could not be stored; it is kept for this run only: " + *refusal);
    state->sessionNotStored.publish(*refusal);
  }
}

engine::Stream<std::string> &ZorpaAuthApiController::sessionNotStored() {
  return state_->sessionNotStored;
}

engine::Stream<int> &ZorpaAuthApiController::sessionEnded() {
  return state_->sessionEnded;
}

// A failed delete is rethrown without publishing signed out, so the session stays current; the
// counter is lowered either way.
QCoro::Task<> ZorpaAuthApiController::removeSession() {
  const std::weak_ptr<State> weak = state_;
  const AuthSessionStore store = state_->store;
  ++state_->signOutsRunning;
  std::exception_ptr failure;
  try {
    co_await store.deleteSession();
  } catch (...) {
    failure = std::current_exception();
  }
  const auto state = weak.lock();
  if (state) {
    --state->signOutsRunning;
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  if (state) {
    state->publish(AuthSessionState::signedOut());
  }
}

std::shared_ptr<ZorpaAuthorizationTokenRequestInterceptor>
ZorpaAuthApiController::createAuthorizationInterceptor() {
  qCInfo(lcAuth).noquote() << "Creating authorization interceptor";
  // Both callbacks hold the State weakly, so once the controller is gone the interceptor sees no
  // session and gets no renewal.
  std::weak_ptr<State> weak = state_;
  return std::make_shared<ZorpaAuthorizationTokenRequestInterceptor>(
      [weak]() -> std::optional<AuthSession> {
        const auto state = weak.lock();
        return state ? state->currentSession() : std::nullopt;
      },
      [weak] { return runRefresh(weak); });
}

QCoro::Task<std::optional<AuthSession>> ZorpaAuthApiController::refreshSession() {
  return runRefresh(state_);
}

// Refreshes when there is no session or it has expired, by the interceptor's rules.
QCoro::Task<std::optional<AuthSession>> ZorpaAuthApiController::freshSession() {
  std::weak_ptr<State> weak = state_;
  return ZorpaAuthorizationTokenRequestInterceptor::freshSession(
      state_->currentSession(), [weak] { return runRefresh(weak); });
}

// Renews only when sentToken is the current session's token.
QCoro::Task<std::optional<AuthSession>>
ZorpaAuthApiController::renewRefusedSession(std::string sentToken) {
  std::weak_ptr<State> weak = state_;
  return ZorpaAuthorizationTokenRequestInterceptor::renewRefused(
      state_->currentSession(), std::move(sentToken), [weak] { return runRefresh(weak); });
}

} // namespace zorpa_auth
