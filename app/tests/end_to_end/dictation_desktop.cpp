/*
 * Drives a real dictation on a test X display from the outside. The constructor sets up a
 * temporary home, a development backend with one account whose session goes into the keyring, a
 * timeline of display events, and a program with a text field that holds a known clipboard value.
 * startLorvo launches the application as a child process whose environment points at all of these.
 * Later calls press and release the hotkey through XTest, play speech into a test audio sink, and
 * read results from the field, the backend's request log, the display timeline, /proc and the
 * application's SQLite database. Every failure is thrown as a DesktopError.
 */
#include "dictation_desktop.h"
#include "platform/x11_display/open_x11_display.h"

#include "support/x11_windows.h"

#include "cores/server_core.h"
#include "lorvo_server/date_time.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "testing/event_loop.h"
#include "zorpa_auth/auth_session.h"
#include "zorpa_auth/auth_session_store.h"
#include "zorpa_utils/secure_key_value_store.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <sqlite3.h>

#include <unistd.h>

namespace lorvo_end_to_end {

namespace {

using namespace std::chrono_literals;

constexpr unsigned kRightCommandX11Keycode = 134; // Super_R: right Command, the default hotkey
constexpr const char *kEmail = "diktat@example.org";

// Runs the event loop for `duration` of real time: the user holding a key, or speaking.
void runEventLoopFor(std::chrono::milliseconds duration) {
  // The predicate is never true, so waitUntil always runs the event loop for the whole duration,
  // and its result is ignored.
  testing_support::waitUntil([] { return false; }, duration);
}

// Presses or releases one key on the display, as hardware would.
void sendKey(const std::string &display, unsigned keycode, bool press) {
  // Each key event uses a fresh connection. XSync before closing makes sure the server has handled
  // the event before this returns.
  Display *connection = platform::openX11Display(display);
  if (connection == nullptr) {
    throw DesktopError("the test display cannot be opened for XTest");
  }
  XTestFakeKeyEvent(connection, keycode, press ? True : False, CurrentTime);
  XSync(connection, False);
  XCloseDisplay(connection);
}

// The log is walked newest first, so among several requests to one path the latest is returned,
// and null when there is none. The pointer points into the backend's log, and dictate copies it at
// once.
const dev_backend::LoggedRequest *lastRequest(const dev_backend::DevBackend &backend,
                                              const QString &path) {
  const auto &requests = backend.requests();
  for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
    if (request->path == path) {
      return &*request;
    }
  }
  return nullptr;
}

} // namespace

// The signed-in session in the keyring, where Lorvo keeps it, for the lifetime of the object:
// the keyring is the test session's, shared by every test.
class DictationDesktop::StoredSession {
public:
  // The encoded session is written under the session store's key and waited for before the
  // constructor returns. The destructor removes that key again, so tests sharing the keyring do
  // not inherit it.
  explicit StoredSession(const zorpa_auth::AuthSession &session)
      : store_(lorvo_app::kCredentialsStorePrefix,
               std::make_shared<platform::KeychainSecureStorage>()) {
    testing_support::runTask(
        store_.setString(zorpa_auth::AuthSessionStore::kKey, session.encode()));
  }
  ~StoredSession() {
    testing_support::runTask(store_.removeValue(zorpa_auth::AuthSessionStore::kKey));
  }

private:
  zorpa_utils::SecureKeyValueStore store_;
};

// Both variables must be set and non-empty. Either one missing makes the whole desktop
// unavailable.
bool DictationDesktop::available() {
  return !qEnvironmentVariableIsEmpty("LORVO_TEST_X11_DISPLAY") &&
         !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

// Each step throws when it fails. The later steps need the earlier ones: the session needs the
// account, and the field's clipboard copy needs the display. A throw here skips the destructor,
// but the members built so far are still destroyed.
DictationDesktop::DictationDesktop()
    : display_(qEnvironmentVariable("LORVO_TEST_X11_DISPLAY").toStdString()) {
  if (!available() || !typefill_x11::useTestDisplay()) {
    throw DesktopError("no X server or audio server: run inside tools/with_test_session.sh");
  }
  if (!home_.isValid()) {
    throw DesktopError("no temporary folder for the user's files");
  }
  if (!backend_.start(0)) {
    throw DesktopError("the development backend cannot listen");
  }
  backend_.addAccount(kEmail, "geheim-1234", "Dora Diktat");
  const dev_backend::Session session = backend_.createSession(kEmail);
  session_ = std::make_unique<StoredSession>(zorpa_auth::AuthSession{
      session.id, session.token, lorvo_server::DateTime::fromSystemTime(session.expiresAt)});

  timeline_ = std::make_unique<DisplayTimeline>(display_);
  if (!timeline_->ready()) {
    throw DesktopError("the test display has no XInput 2.2 or XFixes");
  }
  target_ = std::make_unique<typefill_x11::TargetField>(true);
  // The field puts a known earlier value on the clipboard. dictate later expects the user to get
  // exactly this value back after the paste.
  if (!target_->ready() || !target_->copy(kEarlierClipboard)) {
    throw DesktopError("the program with the text field did not come up");
  }
}

// The process is killed only when it is still running, with at most 10 s to wait for its end.
DictationDesktop::~DictationDesktop() {
  if (lorvo_.state() != QProcess::NotRunning) {
    lorvo_.kill();
    lorvo_.waitForFinished(10000);
  }
}

void DictationDesktop::startLorvo(const QProcessEnvironment &extra) {
  // An earlier Lorvo of this desktop gave the user's clipboard back by owning it; with no
  // clipboard manager on the test display that copy ended with it. The user copies it again.
  if (!target_->copy(kEarlierClipboard)) {
    throw DesktopError("the program with the text field could not take the clipboard");
  }
  // Owner-only permissions, as the XDG base directory rules require of a runtime folder.
  const QString runtime = home_.filePath("runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The application gets its display, its platform, its XDG folders inside the temporary home and
  // the backend's URL. The extra variables are inserted last, so they override any of these.
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(display_));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("LORVO_PLATFORM", "linux");
  environment.insert("XDG_RUNTIME_DIR", runtime);
  environment.insert("XDG_CONFIG_HOME", home_.filePath("config"));
  environment.insert("XDG_DATA_HOME", home_.filePath("data"));
  environment.insert("XDG_STATE_HOME", home_.filePath("state"));
  environment.insert("XDG_CACHE_HOME", home_.filePath("cache"));
  environment.insert("LORVO_BACKEND_URL", QString::fromStdString(backend_.baseUrl()));
  environment.insert(extra);
  lorvo_.setProcessEnvironment(environment);
  lorvo_.setProcessChannelMode(QProcess::ForwardedChannels);
  lorvo_.start(qEnvironmentVariable("LORVO_EXECUTABLE"), {});
  if (!lorvo_.waitForStarted(10000)) {
    throw DesktopError("Lorvo did not start: " + lorvo_.errorString().toStdString());
  }
  // The wait ends when the backend has logged a request for the user or when the process has
  // ended. The state is checked again afterwards, so an early exit and a 60 s timeout both raise
  // the same error.
  if (!testing_support::waitUntil(
          [&] {
            return lastRequest(backend_, dev_backend::paths::kGetUser) != nullptr ||
                   lorvo_.state() == QProcess::NotRunning;
          },
          60s) ||
      lorvo_.state() == QProcess::NotRunning) {
    throw DesktopError("Lorvo did not load the signed-in user");
  }
}

double DictationDesktop::mainThreadWakeUpsPerSecond(std::chrono::milliseconds span) {
  return mainThreadUse(span).wakeUpsPerSecond;
}

MainThreadUse DictationDesktop::mainThreadUse(std::chrono::milliseconds span) {
  const qint64 pid = lorvo_.processId();
  // The main thread's id is the process id.
  const auto read = [pid](const char *file) {
    QFile status(QStringLiteral("/proc/%1/task/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly)) {
      throw DesktopError("Lorvo's main thread cannot be read");
    }
    return status.readAll();
  };
  const auto switches = [&] {
    for (const QByteArray &line : read("status").split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:")) {
        return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
      }
    }
    throw DesktopError("Lorvo's main thread has no count of context switches");
  };
  // utime and stime, the 14th and 15th fields, in clock ticks; the name before them is in
  // parentheses and may hold spaces.
  const auto cpuTicks = [&] {
    const QByteArray stat = read("stat");
    // The +2 skips the closing parenthesis and the space after it, so index 0 is the third field.
    // The 14th and 15th fields are then indices 11 and 12, which is why at least 13 fields are
    // required.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
      throw DesktopError("Lorvo's main thread has no CPU times");
    }
    return fields[11].toLongLong() + fields[12].toLongLong();
  };
  const qint64 switchesBefore = switches();
  const qint64 ticksBefore = cpuTicks();
  const auto started = std::chrono::steady_clock::now();
  runEventLoopFor(span);
  const qint64 switchesAfter = switches();
  const qint64 ticksAfter = cpuTicks();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // sysconf gives clock ticks per second, turned here into milliseconds per tick; at 100 ticks per
  // second that is 10 ms.
  const double msPerTick = 1000.0 / double(::sysconf(_SC_CLK_TCK));
  return {double(switchesAfter - switchesBefore) / seconds,
          double(ticksAfter - ticksBefore) * msPerTick / seconds};
}

QString DictationDesktop::recordingsFolder() const {
  // The folder lies under the XDG_DATA_HOME that startLorvo sets, so it is valid only for an
  // application started by this object.
  return home_.filePath("data") + "/Lorvo/recording_file_store/recordings";
}

// Files already present are excluded by name, so only a file made by this press counts. It returns
// with the hotkey still held down, so the caller must release it.
QString DictationDesktop::pressUntilRecording() {
  const auto recordingFiles = [&] { return QDir(recordingsFolder()).entryList(QDir::Files); };
  const QStringList before = recordingFiles();
  const auto newFile = [&]() -> QString {
    for (const QString &name : recordingFiles()) {
      if (!before.contains(name)) {
        return QDir(recordingsFolder()).filePath(name);
      }
    }
    return {};
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    target_->focus();
    // A press not noticed within 5 s is released, followed by 500 ms of pause before the next try,
    // until the 60 s deadline.
    sendKey(display_, kRightCommandX11Keycode, true);
    // A heard press creates the recording's file at once.
    if (testing_support::waitUntil([&] { return !newFile().isEmpty(); }, 5s)) {
      return newFile();
    }
    sendKey(display_, kRightCommandX11Keycode, false);
    runEventLoopFor(500ms);
  }
  throw DesktopError("no press of the hotkey started a recording");
}

Dictation DictationDesktop::dictate(const QString &speechWav, std::chrono::milliseconds speaking,
                                    const std::function<void()> &halfway) {
  // The count taken before the press lets the later check tell a new upload from earlier ones.
  const std::size_t uploadsBefore = backend_.requestsTo(dev_backend::paths::kTranscribe).size();
  pressUntilRecording();
  QProcess player;
  player.start("paplay", {"--device=lorvo_test_sink", speechWav});
  runEventLoopFor(speaking / 2);
  if (halfway) {
    halfway();
  }
  // The second half is the total minus the first half, so odd spans add up exactly; for example,
  // 1001 ms gives 500 ms and then 501 ms.
  runEventLoopFor(speaking - speaking / 2);
  sendKey(display_, kRightCommandX11Keycode, false);

  // The field announces its length when it changes. Asking it for its contents meanwhile
  // would have it read the clipboard too, and a read of the clipboard while Lorvo holds the
  // transcript there counts as the paste itself.
  Dictation dictation;
  // The wait is for the transcript's length in UTF-16 units, since that is what a QString's size
  // counts.
  target_->awaitLength(QString::fromUtf8(kTranscript).size(), 60s);
  // The clipboard is the user's again once Lorvo has put it back and its owner answers the field;
  // the bound only ends a wait that a loaded machine would otherwise end in a wrong report.
  dictation.field = target_->reportOnceItHolds(kTranscript, 60s, std::string(kEarlierClipboard));
  player.waitForFinished(10000);
  if (backend_.requestsTo(dev_backend::paths::kTranscribe).size() == uploadsBefore) {
    throw DesktopError("no upload reached the backend");
  }
  // The latest upload is copied, so the returned dictation keeps it even after the backend's log
  // changes.
  dictation.upload = *lastRequest(backend_, dev_backend::paths::kTranscribe);

  const auto release = timeline_->lastRelease(kRightCommandX11Keycode);
  const auto paste = release ? timeline_->firstClipboardOwnerAfter(*release) : std::nullopt;
  if (!release || !paste) {
    throw DesktopError("the display saw no key release or no paste after it");
  }
  // The time from the last hotkey release to the first change of clipboard owner after it, both
  // taken from the display timeline.
  dictation.releaseToPaste = std::chrono::milliseconds(*paste - *release);
  // serverAnswer is set only when the backend answered, as the span from the request's arrival to
  // its answer.
  if (dictation.upload.answered) {
    dictation.serverAnswer = std::chrono::duration_cast<std::chrono::microseconds>(
        *dictation.upload.answered - dictation.upload.received);
  }
  return dictation;
}

QString DictationDesktop::holdHotkey(std::chrono::milliseconds held) {
  return holdHotkeyWhile([held] { runEventLoopFor(held); });
}

// The last release seen before sending the new one is kept, so the wait below detects this release
// and not an older one. It returns the path of the recording file that the press made.
QString DictationDesktop::holdHotkeyWhile(const std::function<void()> &meanwhile) {
  const QString file = pressUntilRecording();
  meanwhile();
  const auto before = timeline_->lastRelease(kRightCommandX11Keycode);
  sendKey(display_, kRightCommandX11Keycode, false);
  // Until the display has sent the release to its clients, Lorvo among them.
  if (!testing_support::waitUntil(
          [&] { return timeline_->lastRelease(kRightCommandX11Keycode) != before; }, 10s)) {
    throw DesktopError("the display saw no release of the hotkey");
  }
  return file;
}

std::size_t DictationDesktop::uploads() const {
  return backend_.requestsTo(dev_backend::paths::kTranscribe).size();
}

// The application is closed through its window, the way a user would. The connection is closed
// before any throw. It returns the exit code, or -1 when the process did not exit normally.
int DictationDesktop::stopLorvo() {
  Display *display = platform::openX11Display(display_);
  if (display == nullptr) {
    throw DesktopError("the test display cannot be opened");
  }
  const Window window = lorvo_test_x11::windowOfProcess(display, lorvo_.processId());
  if (window != None) {
    lorvo_test_x11::requestClose(display, window);
  }
  XCloseDisplay(display);
  if (window == None) {
    throw DesktopError("Lorvo shows no window to close");
  }
  if (!lorvo_.waitForFinished(60000)) {
    throw DesktopError("Lorvo did not end when its window was closed");
  }
  return lorvo_.exitStatus() == QProcess::NormalExit ? lorvo_.exitCode() : -1;
}

// The database is opened read-only. Each recording gives one row, with a null duration written as
// -1. If the query cannot be prepared, the result is an empty list, not an error.
std::vector<RecordingRow> DictationDesktop::recordings() const {
  const QString database = home_.filePath("data") + "/Lorvo/app_db_v1.sqlite";
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    // The handle is closed on the failure path as well, since sqlite3_open_v2 may leave one
    // allocated even when it fails.
    sqlite3_close(db);
    throw DesktopError("Lorvo's database cannot be opened");
  }
  std::vector<RecordingRow> rows;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT duration FROM recordings", -1, &statement, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows.push_back({sqlite3_column_type(statement, 0) == SQLITE_NULL
                          ? -1
                          : sqlite3_column_int64(statement, 0)});
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Synthesizes the text as German speech into a WAV file in the temporary home. It fails unless the
// synthesizer exits normally with code 0 within 30 s and the file exists.
QString DictationDesktop::writeSpeech(const QString &name, const QString &text) const {
  const QString path = home_.filePath(name);
  QProcess speaker;
  speaker.start("espeak-ng", {"-v", "de", "-w", path, text});
  if (!speaker.waitForFinished(30000) || speaker.exitStatus() != QProcess::NormalExit ||
      speaker.exitCode() != 0 || !QFile::exists(path)) {
    throw DesktopError("espeak-ng could not speak into " + path.toStdString());
  }
  return path;
}

} // namespace lorvo_end_to_end
