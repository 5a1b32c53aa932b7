/*
 * Builds a dictation test environment. It captures Qt info-level log lines, installs the fixture's
 * simulated services, and starts a local backend with a signed-in account whose session is
 * pre-seeded in the keychain. It opens a SQLite database and a recording file store in a temporary
 * folder, and hosts a toast root in a window. Helpers build controllers and blocs on these shared
 * pieces, drive recording start and stop against the simulated clock, and read back printed lines,
 * toast titles, stored rows and files. The destructor restores the global registry and message
 * handler.
 */
#include "dictation_test_fixture.h"

#include "lorvo_db/db_utils.h"
#include "lorvo_server/server_config.h"
#include "zorpa_auth/zorpa_auth_bloc.h"
#include "zorpa_utils/io_file_store.h"
#include "zorpa_utils/secure_key_value_store.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "engine/service_registry.h"
#include "runtime/log_lines.h"
#include "testing/event_loop.h"

#include <QDir>
#include <QVBoxLayout>

namespace lorvo_app::testing {

namespace {
// Lets the free-function Qt handler reach the live fixture's lines; while null, messages are
// dropped.
std::vector<std::string> *capturedLines = nullptr;

// Keeps each line as Qt would print it after the program's own handler: the dictation's lines
// carry no category prefix.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  // Only info messages are kept, and nothing is passed on to the previous handler.
  if (capturedLines && type == QtInfoMsg) {
    capturedLines->push_back(qFormatLogMessage(type, context, message).toStdString());
  }
}
} // namespace

using testing_support::runTask;
using testing_support::waitUntil;

DictationTest::DictationTest() {
  capturedLines = &lines_;
  // Qt's default pattern, whatever the environment sets.
  qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
  // The old handler is saved so the destructor can put it back.
  previousHandler_ = qInstallMessageHandler(captureMessage);
  runtime::installLogLineHandler();
  simulated.installInto(engine::ServiceRegistry::global());
  engine::ServiceRegistry::global().install<typefill::TypefillPlatform>(typefill);

  EXPECT_TRUE(backend.start());
  backend.addAccount("anna@example.test", "correct horse battery", "Anna");
  backend.setTranscript("Guten Morgen");
  const auto opened = backend.createSession("anna@example.test");
  // The key starts with the secure store's name, so the auth bloc finds this encoded session and
  // starts signed in without a login request.
  keychain->seed("lorvo_app_credentials_v1.lorvo_auth_session",
                 zorpa_auth::AuthSession{opened.id, opened.token,
                                         lorvo_server::DateTime::fromSystemTime(opened.expiresAt)}
                     .encode());
  auto auth = zorpa_auth::ZorpaAuthBloc::create(
      backend.authBaseUrl(),
      std::make_shared<zorpa_utils::SecureKeyValueStore>("lorvo_app_credentials_v1", keychain));
  // The backend bloc is created only after the stored session has finished loading.
  EXPECT_TRUE(waitUntil([&] { return !auth->apiController().session().value().isLoading(); }));
  backendBloc = lorvo_server::LorvoBackendBloc::create(
      auth, lorvo_server::ServerConfig::custom(backend.baseUrl()));

  database = std::make_shared<lorvo_db::AppDatabase>(
      lorvo_db::DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder.path()));
  // The new session row's id ties every recording made by the helpers to one app session.
  session = runTask(database->appSessionsDao().insertAppSession({}));
  fileStore =
      std::make_shared<lorvo_db::RecordingFileStore>(std::make_shared<zorpa_utils::IOFileStore>(
          folder.filePath("recording_file_store").toStdString()));
  // As the signed-in core does before it makes the dictation component.
  runTask(fileStore->createDirectory());
  settingsBloc = std::make_shared<lorvo_db::AppSettingsBloc>(
      std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>("lorvo_app_settings_v1",
                                                                    preferences));
  // Lets queued setup work, such as settings loading, finish before the window is built.
  testing_support::drainEvents();

  toastRoot = new zorpa_components::ToastRoot(new QWidget, &window);
  auto *layout = new QVBoxLayout(&window);
  layout->addWidget(toastRoot);
  window.resize(450, 600);
  toasts->setContext(toastRoot->child());
}

DictationTest::~DictationTest() {
  simulated.removeFrom(engine::ServiceRegistry::global());
  engine::ServiceRegistry::global().removeIfInstalled<typefill::TypefillPlatform>(typefill);
  qInstallMessageHandler(previousHandler_);
  capturedLines = nullptr;
}

std::shared_ptr<DictationRecordingController> DictationTest::makeController() {
  auto controller = std::make_shared<DictationRecordingController>(database, session, settingsBloc,
                                                                   backendBloc, fileStore, toasts);
  return controller;
}

std::shared_ptr<DictationBloc> DictationTest::makeBloc() {
  auto bloc = std::make_shared<DictationBloc>(database, session, settingsBloc, backendBloc,
                                              fileStore, toasts);
  // Unlike makeController, this drains events so the bloc's initial asynchronous work has run
  // before the test sees it.
  testing_support::drainEvents();
  return bloc;
}

void DictationTest::changeSettings(const lorvo_db::AppSettings::Changes &changes) {
  runTask(settingsBloc->updateAppSettingsBuilder(
      [&](const lorvo_db::AppSettings &current) { return current.copyWith(changes); }));
}

void DictationTest::start(DictationRecordingController &controller) {
  runTask(controller.startRecording(lorvo_db::RecordingId::generate(), std::nullopt));
}

void DictationTest::stop(DictationRecordingController &controller, bool isKeyUpEvent) {
  // The stop task is started before the clock moves, so the pause it waits on is already pending
  // when kStopPause elapses; advancing first would not release it.
  auto stopping = controller.stopRecording(isKeyUpEvent);
  clock->advance(DictationRecordingController::kStopPause);
  runTask(std::move(stopping));
  testing_support::drainEvents();
}

std::vector<QString> DictationTest::toastTitles() const {
  std::vector<QString> titles;
  for (auto *toast : toastRoot->toasts()) {
    titles.push_back(toast->title());
  }
  return titles;
}

std::vector<std::string> DictationTest::linesSinceMark() const {
  // Assumes mark_ is no larger than the number of captured lines.
  return {lines_.begin() + std::ptrdiff_t(mark_), lines_.end()};
}

bool DictationTest::printed(const std::string &line) const {
  // Matches whole formatted lines exactly, not substrings.
  return std::find(lines_.begin() + std::ptrdiff_t(mark_), lines_.end(), line) != lines_.end();
}

std::vector<lorvo_db::Recording> DictationTest::storedRecordings() {
  std::optional<std::vector<lorvo_db::Recording>> rows;
  runtime::Lifetime reading;
  // The subscription lives only as long as reading, so only the first emitted list is used.
  database->recordingsDao().streamRecordings().listen(
      reading, [&](const std::vector<lorvo_db::Recording> &all) { rows = all; });
  EXPECT_TRUE(waitUntil([&] { return rows.has_value(); }));
  // If the wait times out, the expectation fails and an empty list is returned.
  return rows.value_or(std::vector<lorvo_db::Recording>{});
}

std::vector<std::string> DictationTest::recordingFiles() const {
  std::vector<std::string> names;
  // Lists plain files only, sorted by name, so comparisons do not depend on creation order.
  for (const QString &name : QDir(folder.filePath("recording_file_store/recordings"))
                                 .entryList(QDir::Files, QDir::Name)) {
    names.push_back(name.toStdString());
  }
  return names;
}

} // namespace lorvo_app::testing
