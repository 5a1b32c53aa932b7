#pragma once

#include "blocs/permission/permission_bloc.h"
#include "blocs/server_config/server_config_bloc.h"
#include "desktop_window_utils/desktop_window_utils.h"
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/storage_provider_bloc.h"

#include "zorpa_utils/bloc_definer.h"
#include "runtime/lifetime.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace platform {
class PathsPlatform;
}

namespace lorvo_app {

// The components that live for the whole run of the program. Made once by buildAppCore; the
// start-up keeps it until the program ends.
struct AppCore {
  std::shared_ptr<lorvo_db::AppSettingsBloc> appSettingsBloc;
  std::shared_ptr<lorvo_db::StorageProviderBloc> storageProviderBloc;
  std::shared_ptr<ServerConfigBloc> serverConfigBloc;
  std::shared_ptr<PermissionBloc> permissionBloc;
  // Owns the settings subscription that keeps the window level equal to the `floating` flag.
  // Declared last, so that it ends before the components go.
  std::shared_ptr<runtime::Lifetime> lifetime = std::make_shared<runtime::Lifetime>();

  // A new list at every call, the first outermost: AppSettingsBloc, StorageProviderBloc,
  // PermissionBloc, ServerConfigBloc.
  std::vector<zorpa_utils::AnyBlocDefiner> blocDefiners() const;
};

// What buildAppCore builds on. Every member may stay empty; the defaults are the services of
// the engine's service registry.
struct AppCoreServices {
  // nullptr: DesktopWindowUtils on the registry's window service.
  std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils;
  // nullptr: the native tools' permission channel (ChannelPermissionQueries).
  std::shared_ptr<PermissionQueries> permissions;
  // nullptr: the registry's paths service (the application's library folder).
  std::shared_ptr<platform::PathsPlatform> paths;
};

// Builds the AppCore, in this order: the settings component on the preferences store
// "lorvo_app_settings_v1"; the server-choice component on "lorvo_app_server_config_v1"; the
// window level set from the settings' current `floating` flag (true when there is no record)
// and set again, once, for every later value whose flag differs (not waited for; failures go to
// the uncaught-error handler); the library folder; the storage provider (databases and file
// stores below the library folder); the permission component (which asks once at once). A
// failure of any step (no preferences service, no library folder) fails the build. Main thread.
QCoro::Task<std::shared_ptr<AppCore>> buildAppCore(AppCoreServices services = {});

} // namespace lorvo_app
