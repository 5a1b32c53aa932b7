/*
 * Builds the signed-in core from the app and server cores. It creates user and navigation
 * components, the app database, a new app session and a recording file store, plus dictation,
 * hotkey, HID and recording-details components that share them. Old recordings and files are
 * cleared before the session starts. After every await, the build ticket is checked, so a build
 * superseded while it waited stops there by throwing. The hotkey and HID components reach
 * dictation only through adapters built on the dictation component.
 */
#include "cores/authenticated_core.h"

#include "cores/dictation_adapters.h"

#include "lorvo_db/app_sessions_table_companion.h"

namespace lorvo_app {

std::vector<zorpa_utils::AnyBlocDefiner> AuthenticatedCore::blocDefiners() const {
  return {zorpa_utils::BlocDefiner<NavigationBloc>(navigationBloc),
          zorpa_utils::BlocDefiner<DictationBloc>(dictationBloc),
          zorpa_utils::BlocDefiner<HotkeyBloc>(hotkeyBloc),
          zorpa_utils::BlocDefiner<HidBloc>(hidBloc),
          zorpa_utils::BlocDefiner<UserBloc>(userBloc),
          zorpa_utils::BlocDefiner<RecordingDetailsBloc>(recordingDetailsBloc)};
}

QCoro::Task<std::shared_ptr<AuthenticatedCore>>
buildAuthenticatedCore(std::shared_ptr<AppCore> appCore, std::shared_ptr<ServerCore> serverCore,
                       AuthenticatedCoreServices services, BuildTicket ticket) {
  auto core = std::make_shared<AuthenticatedCore>();
  const auto &settings = appCore->appSettingsBloc;
  const auto &backend = serverCore->backendBloc;

  core->userBloc = std::make_shared<UserBloc>(backend);
  core->navigationBloc = std::make_shared<NavigationBloc>(settings, services.windowUtils);

  core->database = std::make_shared<lorvo_db::AppDatabase>(
      appCore->storageProviderBloc->openDatabase(QString::fromLatin1(kAppDatabaseName)));
  // The history holds the dictations of the current application session only.
  co_await core->database->recordingsDao().deleteAllRecordings();
  // A newer build may have started during the await; throwing here stops this one before it writes
  // more to the shared database.
  ticket.throwIfSuperseded();
  const lorvo_db::AppSessionsTableCompanion newSession{};
  // The inserted session is handed to the dictation component below.
  core->appSession = co_await core->database->appSessionsDao().insertAppSession(newSession);
  ticket.throwIfSuperseded();

  core->recordingFileStore = std::make_shared<lorvo_db::RecordingFileStore>(
      appCore->storageProviderBloc->openFileStore(QString::fromLatin1(kRecordingFileStoreName)));
  // Files from earlier runs are removed first. The directory is recreated afterwards so it exists
  // for new recordings.
  co_await core->recordingFileStore->deleteAllFiles();
  ticket.throwIfSuperseded();
  co_await core->recordingFileStore->createDirectory();
  ticket.throwIfSuperseded();

  // Without injected toasts, the constructor that takes none is used.
  core->dictationBloc =
      services.toasts
          ? std::make_shared<DictationBloc>(core->database, core->appSession, settings, backend,
                                            core->recordingFileStore, services.toasts)
          : std::make_shared<DictationBloc>(core->database, core->appSession, settings, backend,
                                            core->recordingFileStore);
  // The hotkey and HID components get adapters over the dictation component rather than the
  // component itself.
  core->hotkeyBloc = std::make_shared<HotkeyBloc>(
      settings, std::make_shared<HotkeyDictationAdapter>(core->dictationBloc));
  core->hidBloc =
      std::make_shared<HidBloc>(std::make_shared<HidDictationAdapter>(core->dictationBloc));
  core->recordingDetailsBloc = std::make_shared<RecordingDetailsBloc>(RecordingDetailsServices{
      core->database, backend, core->recordingFileStore, services.fileDialog,
      std::move(services.makePlayer), std::move(services.makeTrainingModal)});
  co_return core;
}

} // namespace lorvo_app
