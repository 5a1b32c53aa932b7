#pragma once

#include "dev_backend/accounts.h"
#include "dev_backend/request_log.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dev_backend {

// Paths of the endpoints the development backend serves.
namespace paths {
inline constexpr const char *kSignIn = "/auth/v1/user/sign-in-email";
inline constexpr const char *kSignUp = "/auth/v1/user/sign-up-email";
inline constexpr const char *kRequestPasswordReset = "/auth/v1/user/request-password-reset";
inline constexpr const char *kRefreshSession = "/auth/v1/user/refresh-session";
// Followed by the provider name.
inline constexpr const char *kOauth2SignInPrefix = "/auth/v1/oauth2/sign-in/";
inline constexpr const char *kGetUser = "/auth/v1/user/get_user";
inline constexpr const char *kGetUserSettings = "/user/v1/get_user_settings";
inline constexpr const char *kUpdateUserSettings = "/user/v1/update_user_settings";
inline constexpr const char *kSubmitFeedback = "/main/v1/submit_feedback";
inline constexpr const char *kTranscribe = "/main/v1/transcribe";
inline constexpr const char *kSubmitForTraining = "/main/v1/submit_for_training";
inline constexpr const char *kAppcast = "/releases/appcast/appcast-macos.xml";
// Crash reports of the program (one text report per POST, no session needed).
inline constexpr const char *kCrashReports = "/crash-reports/v1/report";
} // namespace paths

// The one release the update feed of the development backend lists. The default release is
// older than any build, so a local run shows no update.
struct AppcastRelease {
  std::string version = "0";
  std::string shortVersion = "0.0.0";
  std::string notes = "Keine Änderungen.";
  std::string downloadPage = "https://downloads.example.org/lorvo";
};

// A reply a test sets up for one endpoint. With a status it replaces the real answer (reason
// empty: the standard phrase); without one, the real answer is sent after `delay`.
// `dropConnection` closes the connection after `delay` without any reply. A client may send a
// request again when its kept-alive connection was dropped, so drop with `scriptAlways` to make
// every attempt fail.
struct ScriptedReply {
  std::optional<int> status;
  QByteArray reason;
  QByteArray body;
  HeaderList headers;
  std::chrono::milliseconds delay{0};
  bool dropConnection = false;
};

class BackendStore;

// A local stand-in for the backend and authentication service: every endpoint the program
// calls, accounts and sessions in memory (and, after keepDataIn, in a file), bearer-token
// checks, scriptable replies and a log of every request. Listens on 127.0.0.1 only. Main thread
// only.
class DevBackend : public QAbstractHttpServer {
  Q_OBJECT

public:
  // What one peer can make the backend hold. A request (head and body) larger than
  // `maxRequestBytes` gets 413 and its connection is closed, before it is read whole; a JSON
  // body larger than `maxJsonBodyBytes` gets 413 without being parsed. The log keeps a body
  // only up to `maxLoggedBodyBytes`, and bodies only while all it keeps stay within
  // `loggedBodiesBudget`; past that it keeps the body's size.
  struct Limits {
    qint64 maxRequestBytes = 64 * 1024 * 1024;
    qsizetype maxJsonBodyBytes = 1024 * 1024;
    qsizetype maxLoggedBodyBytes = 1024 * 1024;
    qint64 loggedBodiesBudget = 16 * 1024 * 1024;
  };

  explicit DevBackend(QObject *parent = nullptr);
  ~DevBackend() override;

  // Applies to requests that arrive from now on.
  void setLimits(const Limits &limits) { limits_ = limits; }
  const Limits &limits() const { return limits_; }

  // Listens on 127.0.0.1:`port` (0: a free port chosen by the system). False when it cannot.
  bool start(quint16 port = 0);
  // Stops listening; connections already open stay until their peer closes them.
  void stop();
  quint16 port() const { return port_; }
  // "http://127.0.0.1:<port>", the API base address.
  std::string baseUrl() const;
  // baseUrl() + "/auth", the authentication base address.
  std::string authBaseUrl() const { return baseUrl() + "/auth"; }

  // Keeps accounts and sessions in the file BackendStore::kFileName of `folder` from now on:
  // what the file holds replaces the accounts and sessions in memory, and every later change is
  // written there, so that a backend started again on the folder signs nobody out. Throws
  // std::runtime_error when the file cannot be opened or read.
  void keepDataIn(const QString &folder);

  // Replies: `scriptNext` queues one reply for the next request to `path`; `scriptAlways`
  // answers every request to `path` until cleared. Queued replies are used first.
  void scriptNext(const QString &path, ScriptedReply reply);
  void scriptAlways(const QString &path, ScriptedReply reply);
  void clearScripts();

  // Accounts and sessions.
  const Account &addAccount(const std::string &email, const std::string &password,
                            const std::string &name);
  // Signs the account of `email` in, as a successful e-mail sign-in would (it must exist).
  Session createSession(const std::string &email);
  void expireSession(const std::string &sessionId);
  // Forgets every session (in the store too), as a backend started on a fresh data folder knows
  // none: their tokens open nothing and cannot be renewed. Accounts stay.
  void forgetSessions();
  std::optional<Session> session(const std::string &sessionId) const;
  std::optional<Account> account(const std::string &email) const;
  // How long new and renewed sessions last (default one hour).
  void setSessionLifetime(std::chrono::seconds lifetime) { sessionLifetime_ = lifetime; }
  // Where calendar time comes from: session expiry, renewals and creation times. The system
  // clock by default; a test hands over its manual clock, so that expiry times compare alike
  // whatever the resolution of the real clock.
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  void setWallClock(WallClock clock);
  // Starts the wait of a scripted delay: `fire` is to run once, on the main thread, after
  // `delay`. A Qt timer by default (an empty function restores it); a test can keep `fire` and
  // call it when it chooses, instead of waiting for real time to pass.
  using DelayTimer =
      std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;
  void setDelayTimer(DelayTimer timer) { delayTimer_ = std::move(timer); }

  // The text every transcription answers with.
  void setTranscript(std::string transcript) { transcript_ = std::move(transcript); }
  // The release that the update feed (paths::kAppcast, an RSS appcast) lists.
  void setAppcastRelease(AppcastRelease release) { appcastRelease_ = std::move(release); }

  // When set, single sign-on returns to the callback with this "error" instead of a session.
  void setSsoError(std::optional<std::string> error) { ssoError_ = std::move(error); }

  // Every request received so far, in arrival order.
  const std::vector<LoggedRequest> &requests() const { return log_; }
  std::vector<LoggedRequest> requestsTo(const QString &path) const;
  void clearLog() {
    log_.clear();
    loggedBodyBytes_ = 0;
  }

  // Prints one line per request (method, path, status; never headers, bodies or queries).
  void setPrintRequests(bool print) { printRequests_ = print; }

protected:
  bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
  void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
  struct Reply {
    int status = 200;
    QByteArray reason;
    QByteArray body;
    HeaderList headers;
  };

  std::optional<ScriptedReply> takeScript(const QString &path);
  LoggedRequest forLog(const LoggedRequest &request);
  void answer(const LoggedRequest &request, QPointer<QTcpSocket> socket,
              std::optional<ScriptedReply> script);
  void write(QTcpSocket *socket, const LoggedRequest &request, const Reply &reply);
  Reply route(const LoggedRequest &request);

  // Endpoints.
  Reply signIn(const LoggedRequest &request);
  Reply signUp(const LoggedRequest &request);
  Reply requestPasswordReset(const LoggedRequest &request);
  Reply refreshSession(const LoggedRequest &request);
  Reply oauth2SignIn(const LoggedRequest &request);
  Reply getUser(const Account &account);
  Reply getUserSettings(const Account &account);
  Reply updateUserSettings(const LoggedRequest &request, Account &account);
  Reply submitFeedback(const LoggedRequest &request);
  Reply transcribe(const LoggedRequest &request);
  Reply submitForTraining(const LoggedRequest &request);
  Reply appcast() const;
  Reply crashReport(const LoggedRequest &request);

  Session &openSession(const Account &account);
  Session *sessionOfBearer(const LoggedRequest &request);
  Account *accountOf(const Session &session);
  std::string sessionReplyJson(const Session &session, const Account &account) const;
  std::string userJson(const Account &account) const;
  std::string newId(const char *prefix);
  // Writes a changed account or session to the store, when there is one.
  void keep(const Account &account);
  void keep(const Session &session);

  quint16 port_ = 0;
  std::map<QString, std::deque<ScriptedReply>> nextScripts_;
  std::map<QString, ScriptedReply> alwaysScripts_;
  std::deque<Account> accounts_;
  std::deque<Session> sessions_;
  std::vector<LoggedRequest> log_;
  std::uint64_t nextSerial_ = 1;
  std::chrono::seconds sessionLifetime_{std::chrono::hours(1)};
  WallClock wallClock_ = [] { return std::chrono::system_clock::now(); };
  DelayTimer delayTimer_;
  std::string transcript_ = "Dies ist ein Testdiktat.";
  std::optional<std::string> ssoError_;
  AppcastRelease appcastRelease_;
  bool printRequests_ = false;
  Limits limits_;
  qint64 loggedBodyBytes_ = 0;
  std::uint64_t nextId_ = 1;
  std::unique_ptr<BackendStore> store_;
};

} // namespace dev_backend
