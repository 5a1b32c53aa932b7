#pragma once

#include "cores/app_core.h"
#include "cores/build_ticket.h"
#include "cores/server_core.h"

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/dictation/dictation_toasts.h"
#include "blocs/hid/hid_bloc.h"
#include "blocs/hotkey/hotkey_bloc.h"
#include "blocs/navigation/navigation_bloc.h"
#include "blocs/recording_details/recording_details_bloc.h"
#include "blocs/user/user_bloc.h"

#include "lorvo_db/app_database.h"
#include "lorvo_db/app_session.h"
#include "lorvo_db/recording_file_store.h"

#include "zorpa_utils/bloc_definer.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace lorvo_app {

// The components of the signed-in application. Lives until the next session value that is not
// a renewal of its own session; dropping it ends its dictation, hotkey and device listens.
struct AuthenticatedCore {
  std::shared_ptr<NavigationBloc> navigationBloc;
  std::shared_ptr<DictationBloc> dictationBloc;
  std::shared_ptr<HotkeyBloc> hotkeyBloc;
  std::shared_ptr<HidBloc> hidBloc;
  std::shared_ptr<UserBloc> userBloc;
  std::shared_ptr<RecordingDetailsBloc> recordingDetailsBloc;

  // Not provided to the view tree; the components above hold them too.
  std::shared_ptr<lorvo_db::AppDatabase> database;
  // The application session this core started.
  lorvo_db::AppSession appSession;
  std::shared_ptr<lorvo_db::RecordingFileStore> recordingFileStore;

  // A new list at every call, the first outermost: NavigationBloc, DictationBloc, HotkeyBloc,
  // HidBloc, UserBloc, RecordingDetailsBloc.
  std::vector<zorpa_utils::AnyBlocDefiner> blocDefiners() const;
};

// What buildAuthenticatedCore builds on besides the two cores. Every member may stay empty.
struct AuthenticatedCoreServices {
  // Where the dictation shows its toasts; nullptr: a KitDictationToasts, whose context the
  // signed-in shell sets (DictationBloc::toasts()).
  std::shared_ptr<DictationToasts> toasts;
  // nullptr: DesktopWindowUtils on the registry's window service.
  std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils;
  // nullptr: the registry's file dialog service, looked up when saving.
  std::shared_ptr<platform::FileDialogPlatform> fileDialog;
  // Empty: the details page shows no player.
  RecordingAudioPlayerFactory makePlayer;
  // Empty: no training modal is made.
  SubmitForTrainingModalFactory makeTrainingModal;
};

inline constexpr const char *kAppDatabaseName = "app_db_v1";
inline constexpr const char *kRecordingFileStoreName = "recording_file_store";

// Builds the signed-in core, in this order: the user component on the backend component; the
// navigation component on the settings; the database "app_db_v1"; every recording row deleted
// (the history of an earlier application session); a new application-session row; the file
// store "recording_file_store" with its folder "recordings" deleted and made again; the
// dictation, hotkey, HID and recording-details components. A failure of any step fails the build.
// `ticket` is checked after every wait: a superseded build stops with CoreBuildSuperseded before
// it deletes or inserts anything more. Main thread.
QCoro::Task<std::shared_ptr<AuthenticatedCore>>
buildAuthenticatedCore(std::shared_ptr<AppCore> appCore, std::shared_ptr<ServerCore> serverCore,
                       AuthenticatedCoreServices services = {}, BuildTicket ticket = {});

} // namespace lorvo_app
