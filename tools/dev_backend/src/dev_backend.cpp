/*
 * Serves the program's HTTP endpoints on loopback for tests and local runs. start binds a
 * BoundedTcpServer that caps the bytes of each request. QAbstractHttpServer then hands each parsed
 * request to handleRequest, which logs a trimmed copy, takes any scripted reply and calls answer.
 * After any delay, answer drops the connection, writes the scripted reply, or routes to an
 * endpoint handler, and write sends the response and stamps the log entry. Accounts and sessions
 * sit in deques, so references handed out by addAccount and openSession survive later push_backs.
 * After keepDataIn, keep and newId mirror every change into the BackendStore.
 */
#include "dev_backend/dev_backend.h"

#include "dev_backend/backend_store.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>

namespace dev_backend {

namespace {

// Replies are written in their documented key order; request bodies are read without it,
// which parses in O(n log n) however many keys a body has.
using Json = nlohmann::ordered_json;
using ParsedJson = nlohmann::json;
using namespace std::chrono;

// Per-socket dynamic property: bytes counted so far for the connection's current request.
// BoundedTcpServer adds to it, and handleRequest resets it.
constexpr const char *kReceivedProperty = "devBackendReceived";
// When the first bytes of the connection's current request arrived (steady clock, ns).
constexpr const char *kHeadArrivedProperty = "devBackendHeadArrived";

// Counted in steady_clock's own ticks; handleRequest turns the value back into a time_point with
// the same duration type, so the round trip holds whatever the tick is.
qint64 steadyNanoseconds() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Counts what each connection sends for its current request and closes one that sends more
// than the limit, before the HTTP layer buffers it. Its slot on readyRead runs before the HTTP
// layer's, which connects later.
class BoundedTcpServer : public QTcpServer {
public:
  // The limit is read through a function at every chunk, so a setLimits call also applies to
  // connections already open.
  BoundedTcpServer(QObject *parent, std::function<qint64()> limit)
      : QTcpServer(parent), limit_(std::move(limit)) {}

protected:
  // The socket is parented to the server, and the lambda uses the socket as its context, so the
  // connection ends when the socket is destroyed.
  void incomingConnection(qintptr descriptor) override {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      // An unset property reads as 0, so the first chunk of each new request stamps the head time.
      const qint64 before = socket->property(kReceivedProperty).toLongLong();
      if (before == 0) {
        socket->setProperty(kHeadArrivedProperty, steadyNanoseconds());
      }
      // The running total adds what is buffered at each signal; with the default 64 MiB limit,
      // chunks of 60 MiB and then 8 MiB cross it on the second signal.
      const qint64 received = before + socket->bytesAvailable();
      socket->setProperty(kReceivedProperty, received);
      if (received > limit_()) {
        // Emptying the buffer leaves nothing of the oversized request for the HTTP layer's slot
        // that runs next. The bare 413 goes out before the close, because disconnectFromHost waits
        // for pending writes.
        socket->readAll();
        socket->write("HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
      }
    });
    // Queues the socket where QAbstractHttpServer picks up new connections.
    addPendingConnection(socket);
  }

private:
  std::function<qint64()> limit_;
};

// Methods not listed are logged as "UNKNOWN"; route then treats them as neither GET nor POST.
QByteArray methodName(QHttpServerRequest::Method method) {
  switch (method) {
  case QHttpServerRequest::Method::Get:
    return "GET";
  case QHttpServerRequest::Method::Put:
    return "PUT";
  case QHttpServerRequest::Method::Delete:
    return "DELETE";
  case QHttpServerRequest::Method::Post:
    return "POST";
  case QHttpServerRequest::Method::Head:
    return "HEAD";
  case QHttpServerRequest::Method::Options:
    return "OPTIONS";
  case QHttpServerRequest::Method::Patch:
    return "PATCH";
  case QHttpServerRequest::Method::Connect:
    return "CONNECT";
  case QHttpServerRequest::Method::Trace:
    return "TRACE";
  default:
    return "UNKNOWN";
  }
}

// write uses this only when a reply has no reason of its own; an unlisted status gets the word
// "Status", so 418 becomes "HTTP/1.1 418 Status".
QByteArray standardReason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 204:
    return "No Content";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 307:
    return "Temporary Redirect";
  case 308:
    return "Permanent Redirect";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 409:
    return "Conflict";
  case 413:
    return "Content Too Large";
  case 422:
    return "Unprocessable Entity";
  case 429:
    return "Too Many Requests";
  case 500:
    return "Internal Server Error";
  case 502:
    return "Bad Gateway";
  case 503:
    return "Service Unavailable";
  default:
    return "Status";
  }
}

// Gives the UTC time in ISO 8601 with milliseconds; anything finer is dropped, as in the store.
std::string isoText(system_clock::time_point time) {
  return QDateTime::fromMSecsSinceEpoch(
             duration_cast<milliseconds>(time.time_since_epoch()).count(), Qt::UTC)
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

QByteArray jsonBody(const Json &json) {
  return QByteArray::fromStdString(json.dump());
}

// Builds the error shape {"error":{"code":…,"message":…}}, with the keys kept in that order by
// ordered_json.
QByteArray errorBody(const char *code, const std::string &message) {
  Json json = Json::object();
  json["error"] = Json::object();
  json["error"]["code"] = code;
  json["error"]["message"] = message;
  return jsonBody(json);
}

// The JSON object of a request body, or none when the body is not one.
std::optional<ParsedJson> jsonObjectOf(const LoggedRequest &request) {
  // Parsing without exceptions: malformed text gives a discarded value instead of throwing, and
  // arrays or scalars are rejected by the object check.
  ParsedJson json = ParsedJson::parse(
      request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::nullopt;
  }
  return json;
}

// A missing key and a non-string value both give none, so handlers answer both with the same
// validation error.
std::optional<std::string> stringField(const ParsedJson &object, const char *key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

bool isLoopbackHttpUrl(const QUrl &url) {
  if (!url.isValid() || url.scheme() != QLatin1String("http")) {
    return false;
  }
  if (url.host() == QLatin1String("localhost")) {
    return true;
  }
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

} // namespace

DevBackend::DevBackend(QObject *parent) : QAbstractHttpServer(parent) {}

DevBackend::~DevBackend() = default;

bool DevBackend::start(quint16 port) {
  auto *server = new BoundedTcpServer(this, [this] { return limits_.maxRequestBytes; });
  if (!server->listen(QHostAddress(QHostAddress::LocalHost), port)) {
    delete server;
    return false;
  }
  // bind hands the server to QAbstractHttpServer; with port 0, serverPort reports the port the
  // system chose.
  bind(server);
  port_ = server->serverPort();
  return true;
}

void DevBackend::stop() {
  // Closing stops new connections only; the bound servers and their open sockets remain.
  for (QTcpServer *server : servers()) {
    server->close();
  }
}

void DevBackend::keepDataIn(const QString &folder) {
  // The store and its reads come first, so a throw leaves the in-memory data and store_ as they
  // were. Otherwise the file's content replaces, not merges, what memory held.
  auto store = std::make_unique<BackendStore>(folder);
  accounts_ = store->accounts();
  sessions_ = store->sessions();
  // The id counter continues from the file, so ids handed out by an earlier run are not reused.
  nextId_ = store->nextId();
  store_ = std::move(store);
}

void DevBackend::keep(const Account &account) {
  if (store_) {
    store_->saveAccount(account);
  }
}

void DevBackend::keep(const Session &session) {
  if (store_) {
    store_->saveSession(session);
  }
}

std::string DevBackend::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void DevBackend::setWallClock(WallClock clock) {
  // An empty function restores the system clock.
  wallClock_ = clock ? std::move(clock) : WallClock([] { return system_clock::now(); });
}

void DevBackend::scriptNext(const QString &path, ScriptedReply reply) {
  // Replies queued for a path are used first in, first out.
  nextScripts_[path].push_back(std::move(reply));
}

void DevBackend::scriptAlways(const QString &path, ScriptedReply reply) {
  // Replaces any earlier always-reply for the same path.
  alwaysScripts_[path] = std::move(reply);
}

void DevBackend::clearScripts() {
  nextScripts_.clear();
  alwaysScripts_.clear();
}

const Account &DevBackend::addAccount(const std::string &email, const std::string &password,
                                      const std::string &name) {
  // The creation time comes from wallClock_. The returned reference stays valid while later
  // accounts are pushed at the back. signUp checks for an existing e-mail before calling this.
  accounts_.push_back(
      Account{newId("user_"), email, name, passwordHash(password), false, isoText(wallClock_())});
  keep(accounts_.back());
  return accounts_.back();
}

Session DevBackend::createSession(const std::string &email) {
  // Opens a session for the first account with this e-mail, or throws std::invalid_argument when
  // none has it.
  for (const auto &candidate : accounts_) {
    if (candidate.email == email) {
      return openSession(candidate);
    }
  }
  throw std::invalid_argument("DevBackend::createSession: no such account");
}

void DevBackend::expireSession(const std::string &sessionId) {
  // The session stays in the list, marked, so refreshSession can still renew its token while
  // sessionOfBearer refuses it.
  for (auto &candidate : sessions_) {
    if (candidate.id == sessionId) {
      candidate.expired = true;
      keep(candidate);
    }
  }
}

void DevBackend::forgetSessions() {
  // nextId_ is left alone, so sessions opened later get ids that never repeat the forgotten ones.
  sessions_.clear();
  if (store_) {
    store_->deleteSessions();
  }
}

// Returns a copy, so it stays valid whatever later requests do to sessions_.
std::optional<Session> DevBackend::session(const std::string &sessionId) const {
  for (const auto &candidate : sessions_) {
    if (candidate.id == sessionId) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<Account> DevBackend::account(const std::string &email) const {
  for (const auto &candidate : accounts_) {
    if (candidate.email == email) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::vector<LoggedRequest> DevBackend::requestsTo(const QString &path) const {
  std::vector<LoggedRequest> matching;
  for (const auto &request : log_) {
    if (request.path == path) {
      matching.push_back(request);
    }
  }
  return matching;
}

bool DevBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
  // The next request on this connection starts a new count; bytes of it already read with this
  // one count against it too, which errs on the safe side.
  LoggedRequest logged;
  logged.received = std::chrono::steady_clock::now();
  // The head time stamped by BoundedTcpServer; when it is absent, the head counts as arriving with
  // the whole request.
  const QVariant headArrived = socket->property(kHeadArrivedProperty);
  logged.headReceived = headArrived.isValid()
                            ? std::chrono::steady_clock::time_point(
                                  std::chrono::steady_clock::duration(headArrived.toLongLong()))
                            : logged.received;
  // Bytes already buffered past this request start the next request's count, and if there are any,
  // its head time is stamped now.
  socket->setProperty(kReceivedProperty, socket->bytesAvailable());
  socket->setProperty(kHeadArrivedProperty,
                      socket->bytesAvailable() > 0 ? QVariant(steadyNanoseconds()) : QVariant());
  // The serial lets write find this request's log entry later, even after earlier entries were
  // cleared.
  logged.serial = nextSerial_++;
  logged.method = methodName(request.method());
  logged.path = request.url().path();
  // The query is kept percent-encoded, as sent.
  logged.query = request.url().query(QUrl::FullyEncoded).toUtf8();
  for (const auto &[name, value] : request.headers()) {
    logged.headers.emplace_back(name, value);
  }
  logged.body = request.body();
  logged.bodySize = logged.body.size();
  // Parts are parsed before forLog, so when the body is not kept their data is cleared along with
  // it.
  if (const auto contentType = logged.header("content-type")) {
    if (auto parts = parseMultipart(*contentType, logged.body)) {
      logged.parts = std::move(*parts);
    }
  }
  // The log gets the trimmed copy, but answer receives the full request, so handlers always see
  // the whole body.
  log_.push_back(forLog(logged));
  // Returning true marks every request as handled.
  answer(logged, socket, takeScript(logged.path));
  return true;
}

LoggedRequest DevBackend::forLog(const LoggedRequest &request) {
  LoggedRequest kept = request;
  // With the defaults, sixteen 1 MiB bodies fill the 16 MiB budget; a seventeenth is logged with
  // bodySize but no body, and a 2 MiB body is never kept. clearLog resets the budget.
  if (request.bodySize <= limits_.maxLoggedBodyBytes &&
      loggedBodyBytes_ + request.bodySize <= limits_.loggedBodiesBudget) {
    loggedBodyBytes_ += request.bodySize;
    return kept;
  }
  kept.body.clear();
  kept.bodyKept = false;
  for (MultipartPart &part : kept.parts) {
    part.data.clear();
  }
  return kept;
}

void DevBackend::missingHandler(const QHttpServerRequest &, QTcpSocket *socket) {
  // Drops the connection without writing any reply.
  socket->abort();
}

std::optional<ScriptedReply> DevBackend::takeScript(const QString &path) {
  // A queued reply wins over the always-reply; an emptied queue left in the map falls through to
  // it.
  if (auto queued = nextScripts_.find(path);
      queued != nextScripts_.end() && !queued->second.empty()) {
    ScriptedReply reply = std::move(queued->second.front());
    queued->second.pop_front();
    return reply;
  }
  if (auto always = alwaysScripts_.find(path); always != alwaysScripts_.end()) {
    // Returned as a copy, so the always-reply stays for later requests.
    return always->second;
  }
  return std::nullopt;
}

void DevBackend::answer(const LoggedRequest &request, QPointer<QTcpSocket> socket,
                        std::optional<ScriptedReply> script) {
  // A request without a delay is answered synchronously, inside handleRequest.
  const milliseconds delay = script ? script->delay : milliseconds(0);
  // The request is captured by value, and the backend and socket through QPointers, so a reply
  // whose delay outlives either of them does nothing. `this` is used only after self is checked.
  auto respond = [this, self = QPointer<DevBackend>(this), request, socket,
                  script = std::move(script)] {
    if (!self || !socket) {
      return;
    }
    // Dropping beats a scripted status; a script with neither only delays the real answer.
    if (script && script->dropConnection) {
      socket->abort();
      return;
    }
    if (script && script->status) {
      write(socket, request, Reply{*script->status, script->reason, script->body, script->headers});
      return;
    }
    write(socket, request, route(request));
  };
  if (delay.count() == 0) {
    respond();
  } else if (delayTimer_) {
    // The test's timer receives `fire` and decides when it runs, if ever.
    delayTimer_(delay, std::move(respond));
  } else {
    QTimer::singleShot(delay, this, std::move(respond));
  }
}

void DevBackend::write(QTcpSocket *socket, const LoggedRequest &request, const Reply &reply) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                    (reply.reason.isEmpty() ? standardReason(reply.status) : reply.reason) + "\r\n";
  HeaderList headers = reply.headers;
  // Content-Type defaults to JSON only for a non-empty body without one. Content-Length is always
  // appended, and no Connection header is sent.
  if (!findHeader(headers, "content-type") && !reply.body.isEmpty()) {
    headers.emplace_back("Content-Type", "application/json");
  }
  headers.emplace_back("Content-Length", QByteArray::number(reply.body.size()));
  for (const auto &[name, value] : headers) {
    head += name + ": " + value + "\r\n";
  }
  socket->write(head + "\r\n" + reply.body);
  // Searches from the newest entry, where the answered request usually sits. After clearLog the
  // entry may be gone, and then nothing is stamped.
  for (auto entry = log_.rbegin(); entry != log_.rend(); ++entry) {
    if (entry->serial == request.serial) {
      entry->answered = std::chrono::steady_clock::now();
      break;
    }
  }
  // Only the method, path and status are printed, and stdout is flushed so the line shows at once.
  if (printRequests_) {
    std::printf("%s %s -> %d\n", request.method.constData(), request.path.toUtf8().constData(),
                reply.status);
    std::fflush(stdout);
  }
}

DevBackend::Reply DevBackend::appcast() const {
  // HTML escaping keeps the release's texts from breaking the XML, whatever characters they hold.
  auto text = [](const std::string &value) {
    return QString::fromStdString(value).toHtmlEscaped().toUtf8();
  };
  const AppcastRelease &release = appcastRelease_;
  QByteArray body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<rss version=\"2.0\" xmlns:sparkle=\"urn:lorvo:dev-backend:appcast\">\n"
      "  <channel>\n    <title>Lorvo</title>\n    <item>\n      <title>Lorvo " +
      text(release.shortVersion) + "</title>\n      <sparkle:version>" + text(release.version) +
      "</sparkle:version>\n      <sparkle:shortVersionString>" + text(release.shortVersion) +
      "</sparkle:shortVersionString>\n      <description>" + text(release.notes) +
      "</description>\n      <link>" + text(release.downloadPage) +
      "</link>\n    </item>\n  </channel>\n</rss>\n";
  return Reply{200, {}, body, {{"Content-Type", "application/rss+xml; charset=utf-8"}}};
}

// Checks run in a fixed order: body size, open endpoints, the known protected paths, method, then
// session. So a GET to the transcribe path gets 405 even without a token.
DevBackend::Reply DevBackend::route(const LoggedRequest &request) {
  const QString &path = request.path;
  const bool isPost = request.method == "POST";
  const bool isGet = request.method == "GET";
  auto wrongMethod = [] {
    return Reply{405, {}, errorBody("METHOD_NOT_ALLOWED", "Method not allowed"), {}};
  };
  // Only the two uploads take more than a small JSON body.
  const bool isUpload = path == paths::kTranscribe || path == paths::kSubmitForTraining;
  // Measured on the full request body, since answer passes the unlogged copy; the two uploads are
  // checked only by the request limit.
  if (!isUpload && request.body.size() > limits_.maxJsonBodyBytes) {
    return Reply{413, {}, errorBody("CONTENT_TOO_LARGE", "Request body too large"), {}};
  }

  if (path == paths::kSignIn) {
    return isPost ? signIn(request) : wrongMethod();
  }
  if (path == paths::kSignUp) {
    return isPost ? signUp(request) : wrongMethod();
  }
  if (path == paths::kRequestPasswordReset) {
    return isPost ? requestPasswordReset(request) : wrongMethod();
  }
  if (path == paths::kRefreshSession) {
    return isPost ? refreshSession(request) : wrongMethod();
  }
  // Any path under the prefix goes here, including an empty provider, which oauth2SignIn then
  // rejects.
  if (path.startsWith(paths::kOauth2SignInPrefix)) {
    return isGet ? oauth2SignIn(request) : wrongMethod();
  }
  if (path == paths::kAppcast) {
    return isGet ? appcast() : wrongMethod();
  }
  if (path == paths::kCrashReports) {
    return isPost ? crashReport(request) : wrongMethod();
  }

  const bool known = path == paths::kGetUser || path == paths::kGetUserSettings ||
                     path == paths::kUpdateUserSettings || path == paths::kSubmitFeedback ||
                     path == paths::kTranscribe || path == paths::kSubmitForTraining;
  if (!known) {
    return Reply{404, {}, errorBody("NOT_FOUND", "No such endpoint"), {}};
  }
  // The two reads take GET; the four other protected endpoints take POST.
  const bool wantsGet = path == paths::kGetUser || path == paths::kGetUserSettings;
  if ((wantsGet && !isGet) || (!wantsGet && !isPost)) {
    return wrongMethod();
  }
  // An unknown token, an expired session, or a session whose account is missing all end in the
  // same 401.
  Session *session = sessionOfBearer(request);
  Account *account = session ? accountOf(*session) : nullptr;
  if (!account) {
    return Reply{401, {}, errorBody("UNAUTHORIZED", "Missing or invalid session"), {}};
  }
  if (path == paths::kGetUser) {
    return getUser(*account);
  }
  if (path == paths::kGetUserSettings) {
    return getUserSettings(*account);
  }
  if (path == paths::kUpdateUserSettings) {
    return updateUserSettings(request, *account);
  }
  if (path == paths::kSubmitFeedback) {
    return submitFeedback(request);
  }
  if (path == paths::kTranscribe) {
    return transcribe(request);
  }
  return submitForTraining(request);
}

DevBackend::Reply DevBackend::signIn(const LoggedRequest &request) {
  const auto body = jsonObjectOf(request);
  const auto email = body ? stringField(*body, "email") : std::nullopt;
  const auto password = body ? stringField(*body, "password") : std::nullopt;
  if (!email || !password) {
    return Reply{400, {}, errorBody("VALIDATION_ERROR", "email and password are required"), {}};
  }
  // A wrong password for one account with this e-mail does not stop the search; the first account
  // matching both opens a session.
  for (const auto &candidate : accounts_) {
    if (candidate.email == *email && passwordMatches(candidate.passwordHash, *password)) {
      const Session &opened = openSession(candidate);
      return Reply{200, {}, QByteArray::fromStdString(sessionReplyJson(opened, candidate)), {}};
    }
  }
  return Reply{401, {}, errorBody("INVALID_EMAIL_OR_PASSWORD", "Invalid email or password"), {}};
}

DevBackend::Reply DevBackend::signUp(const LoggedRequest &request) {
  const auto body = jsonObjectOf(request);
  const auto name = body ? stringField(*body, "name") : std::nullopt;
  const auto email = body ? stringField(*body, "email") : std::nullopt;
  const auto password = body ? stringField(*body, "password") : std::nullopt;
  // The only check on the e-mail is that it contains an '@'.
  if (!name || !email || !password || email->find('@') == std::string::npos) {
    return Reply{
        400, {}, errorBody("VALIDATION_ERROR", "name, email and password are required"), {}};
  }
  // Length in bytes: eight ASCII characters pass and seven fail, and each multibyte character
  // counts once per byte.
  if (password->size() < 8) {
    return Reply{400, {}, errorBody("PASSWORD_TOO_SHORT", "Password too short"), {}};
  }
  if (account(*email)) {
    return Reply{422, {}, errorBody("USER_ALREADY_EXISTS", "User already exists"), {}};
  }
  const Account &created = addAccount(*email, *password, *name);
  // A successful sign-up signs the new account in at once, like signIn.
  const Session &opened = openSession(created);
  return Reply{200, {}, QByteArray::fromStdString(sessionReplyJson(opened, created)), {}};
}

DevBackend::Reply DevBackend::requestPasswordReset(const LoggedRequest &request) {
  const auto body = jsonObjectOf(request);
  if (!body || !stringField(*body, "email")) {
    return Reply{400, {}, errorBody("VALIDATION_ERROR", "email is required"), {}};
  }
  // Answers the same for unknown addresses, so that the reply tells nobody who has an account.
  return Reply{200, {}, "true", {}};
}

DevBackend::Reply DevBackend::refreshSession(const LoggedRequest &request) {
  // A renewal is allowed for an expired session too: that is what it is for.
  const auto authorization = request.header("authorization");
  if (authorization && authorization->startsWith("Bearer ")) {
    // Strips the seven characters of "Bearer "; the prefix is matched with exactly that case and a
    // single space.
    const std::string token = authorization->mid(7).toStdString();
    for (auto &candidate : sessions_) {
      if (candidate.token == token) {
        // The token stays the same; only the expired flag is cleared and the expiry moves to now
        // plus the lifetime.
        candidate.expired = false;
        candidate.expiresAt = wallClock_() + sessionLifetime_;
        keep(candidate);
        Json json = Json::object();
        json["expires_at"] = isoText(candidate.expiresAt);
        return Reply{200, {}, jsonBody(json), {}};
      }
    }
  }
  return Reply{401, {}, errorBody("UNAUTHORIZED", "Missing or invalid session"), {}};
}

DevBackend::Reply DevBackend::oauth2SignIn(const LoggedRequest &request) {
  // The provider is the rest of the path after the prefix; ".../sign-in/demo" gives "demo".
  const QString provider = request.path.mid(QString(paths::kOauth2SignInPrefix).size());
  const QUrlQuery query(QString::fromUtf8(request.query));
  // callbackURL is decoded, then parsed strictly; an unparsable value is invalid and fails the
  // loopback check.
  const QUrl callback(query.queryItemValue("callbackURL", QUrl::FullyDecoded), QUrl::StrictMode);
  // Tokens are only ever handed to a listener on this machine.
  if (provider.isEmpty() || provider.contains('/') || !isLoopbackHttpUrl(callback)) {
    return Reply{
        400, {}, errorBody("INVALID_CALLBACK", "callbackURL must be a loopback http address"), {}};
  }
  QUrl target = callback;
  QUrlQuery targetQuery(callback);
  if (ssoError_) {
    targetQuery.addQueryItem("error", QString::fromStdString(*ssoError_));
  } else {
    // Each provider maps to one fixed address under .invalid, so later sign-ins reuse the account
    // made the first time.
    const std::string email = provider.toStdString() + ".user@sso.invalid";
    const Account *user = nullptr;
    for (const auto &candidate : accounts_) {
      if (candidate.email == email) {
        user = &candidate;
      }
    }
    if (!user) {
      // The password is a freshly drawn id that no client is told, so this account can be entered
      // only through single sign-on. Drawing it also uses up an id number.
      user = &addAccount(email, newId("sso_"), "SSO User");
    }
    const Session &opened = openSession(*user);
    targetQuery.addQueryItem("session_id", QString::fromStdString(opened.id));
    targetQuery.addQueryItem("token", QString::fromStdString(opened.token));
    targetQuery.addQueryItem("expires_at", QString::fromStdString(isoText(opened.expiresAt)));
  }
  // The session data, or the error, is appended to the callback's own query items.
  target.setQuery(targetQuery);
  return Reply{302,
               {},
               "<p>Redirecting</p>",
               {{"Location", target.toString(QUrl::FullyEncoded).toUtf8()},
                {"Content-Type", "text/html; charset=utf-8"}}};
}

DevBackend::Reply DevBackend::getUser(const Account &account) {
  // userJson returns dumped text, so the wrapper object is built by string concatenation.
  return Reply{200, {}, QByteArray::fromStdString("{\"user\":" + userJson(account) + "}"), {}};
}

DevBackend::Reply DevBackend::getUserSettings(const Account &account) {
  Json json = Json::object();
  json["use_recordings_for_training"] = account.useRecordingsForTraining;
  return Reply{200, {}, jsonBody(json), {}};
}

DevBackend::Reply DevBackend::updateUserSettings(const LoggedRequest &request, Account &account) {
  const auto body = jsonObjectOf(request);
  // The default iterator is only a placeholder: it is never compared when there is no body,
  // because !body is tested first.
  const auto it = body ? body->find("use_recordings_for_training") : ParsedJson::const_iterator();
  if (!body || it == body->end() || !it->is_boolean()) {
    return Reply{422,
                 {},
                 errorBody("VALIDATION_ERROR", "use_recordings_for_training must be a boolean"),
                 {}};
  }
  // The change goes to the store too, and the reply echoes the new setting.
  account.useRecordingsForTraining = it->get<bool>();
  keep(account);
  return getUserSettings(account);
}

// A crash report is a text that starts with its own heading; it is kept in the request log.
DevBackend::Reply DevBackend::crashReport(const LoggedRequest &request) {
  // The heading must match exactly, including the newline, at the very start of the body.
  if (!request.body.startsWith("Lorvo crash report\n")) {
    return Reply{422, {}, errorBody("VALIDATION_ERROR", "not a crash report"), {}};
  }
  Json json = Json::object();
  json["id"] = newId("crash_");
  return Reply{200, {}, QByteArray::fromStdString(json.dump()), {}};
}

DevBackend::Reply DevBackend::submitFeedback(const LoggedRequest &request) {
  const auto body = jsonObjectOf(request);
  const auto category = body ? stringField(*body, "category") : std::nullopt;
  const auto feedback = body ? stringField(*body, "feedback") : std::nullopt;
  const auto rating = body ? body->find("rating") : ParsedJson::const_iterator();
  // The rating must be a JSON integer, so 4.5 or "4" is rejected. When there is no body, category
  // is none and the check stops before body->end().
  if (!category || !feedback || rating == body->end() || !rating->is_number_integer()) {
    return Reply{
        422, {}, errorBody("VALIDATION_ERROR", "category, rating and feedback are required"), {}};
  }
  Json record = Json::object();
  record["id"] = newId("feedback_");
  record["category"] = *category;
  // The rating is echoed exactly as the client sent it.
  record["rating"] = *rating;
  record["feedback"] = *feedback;
  record["created_at"] = isoText(wallClock_());
  Json json = Json::object();
  json["success"] = true;
  json["message"] = "Feedback received";
  json["feedback"] = record;
  return Reply{200, {}, jsonBody(json), {}};
}

DevBackend::Reply DevBackend::transcribe(const LoggedRequest &request) {
  const MultipartPart *file = request.part("file");
  // The file part must carry a file name, but its content is not read; every valid upload gets the
  // configured transcript.
  if (!file || !file->fileName) {
    return Reply{400, {}, errorBody("VALIDATION_ERROR", "a file part is required"), {}};
  }
  Json json = Json::object();
  json["model"] = "lorvo-dev";
  json["generated_text"] = transcript_;
  return Reply{200, {}, jsonBody(json), {}};
}

DevBackend::Reply DevBackend::submitForTraining(const LoggedRequest &request) {
  // Only the presence of each part is checked, not its content.
  for (const char *required : {"model", "generated_text", "transcript_requested_at", "file"}) {
    if (!request.part(required)) {
      return Reply{
          400, {}, errorBody("VALIDATION_ERROR", std::string(required) + " is required"), {}};
    }
  }
  Json json = Json::object();
  json["training_id"] = newId("training_");
  return Reply{200, {}, jsonBody(json), {}};
}

Session &DevBackend::openSession(const Account &account) {
  // 32 random bytes become 43 base64url characters without padding.
  QByteArray secret(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()),
                                        secret.size() / sizeof(quint32));
  sessions_.push_back(Session{
      newId("session_"),
      secret.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString(),
      account.id, wallClock_() + sessionLifetime_, false});
  keep(sessions_.back());
  return sessions_.back();
}

Session *DevBackend::sessionOfBearer(const LoggedRequest &request) {
  const auto authorization = request.header("authorization");
  if (!authorization || !authorization->startsWith("Bearer ")) {
    return nullptr;
  }
  const std::string token = authorization->mid(7).toStdString();
  for (auto &candidate : sessions_) {
    // The expiry must lie strictly after now, so a session whose expiresAt equals the clock's time
    // is already refused.
    if (candidate.token == token && !candidate.expired && candidate.expiresAt > wallClock_()) {
      return &candidate;
    }
  }
  return nullptr;
}

Account *DevBackend::accountOf(const Session &session) {
  for (auto &candidate : accounts_) {
    if (candidate.id == session.accountId) {
      return &candidate;
    }
  }
  return nullptr;
}

std::string DevBackend::sessionReplyJson(const Session &session, const Account &account) const {
  Json json = Json::object();
  json["session_id"] = session.id;
  json["token"] = session.token;
  json["expires_at"] = isoText(session.expiresAt);
  // Parsing userJson back into ordered_json nests the user as an object and keeps its key order.
  json["user"] = Json::parse(userJson(account));
  return json.dump();
}

std::string DevBackend::userJson(const Account &account) const {
  Json json = Json::object();
  json["id"] = account.id;
  json["email"] = account.email;
  // These fields are fixed: e-mail never verified, no image, role "user", and updatedAt equal to
  // createdAt.
  json["emailVerified"] = false;
  json["name"] = account.name;
  json["image"] = nullptr;
  json["role"] = "user";
  json["createdAt"] = account.createdAt;
  json["updatedAt"] = account.createdAt;
  return json.dump();
}

std::string DevBackend::newId(const char *prefix) {
  // All kinds of id share one counter (user_1, session_2, and so on). It is saved after each draw,
  // so a backend restarted on the folder continues from it.
  const std::string id = std::string(prefix) + std::to_string(nextId_++);
  if (store_) {
    store_->saveNextId(nextId_);
  }
  return id;
}

} // namespace dev_backend
