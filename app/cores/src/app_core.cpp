/*
 * Assembles the application-wide core: the settings, server-config, storage-provider and
 * permission components, plus a window level that follows the settings' floating flag.
 * buildAppCore creates the two preference-backed components first. It then starts following
 * floating before it suspends to look up the library folder. Only after that does it build the
 * storage provider, whose database and file-store openers are bound to that folder. The floating
 * listener is tied to the core's lifetime, so it stops when the core is dropped.
 */
#include "cores/app_core.h"

#include "cores/channel_permission_queries.h"

#include "desktop_window_utils/io_safe_library_path.h"
#include "lorvo_db/db_utils.h"

#include "zorpa_utils/io_file_store.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"
#include "runtime/tasks.h"

#include <QRegularExpression>

#include <stdexcept>

namespace lorvo_app {

namespace {

// A file store's base path is one folder name below the library folder, so that no caller can
// reach outside it.
bool isPlainFolderName(const QString &name) {
  // The first character cannot be a dot, so ".", ".." and hidden names fail. Slashes are outside
  // the set, so "a/b" and "/tmp/x" fail. One character is required, so the empty string fails.
  // "recording_file_store" matches.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
  return plain.match(name).hasMatch();
}

// Sets the window level from the `floating` flag: now from the current settings, then again for
// every value whose flag differs from the one set last.
void followFloating(const std::shared_ptr<lorvo_db::AppSettingsBloc> &settings,
                    std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils,
                    runtime::Lifetime &lifetime) {
  const auto &current = settings->appSettings.value();
  // The flag sits in a shared_ptr so this call and the listener share the last level set. With no
  // current value, the window is set floating.
  auto floating = std::make_shared<bool>(current ? current->floating : true);
  // The call is not awaited, so followFloating returns before the level is actually set.
  runtime::fireAndForget(windowUtils->setWindowFloating(*floating), "setting the window level");
  settings->appSettings.listenChanges(
      lifetime, [floating, windowUtils](const std::optional<lorvo_db::AppSettings> &value) {
        // Absent values and values whose flag equals the last one set cause no window call. For
        // example, with floating true, a change of only translucent is skipped.
        if (!value || value->floating == *floating)
          return;
        *floating = value->floating;
        runtime::fireAndForget(windowUtils->setWindowFloating(*floating),
                                   "setting the window level");
      });
}

} // namespace

// The order is fixed and the tests check it; each call builds a new list over the same instances.
std::vector<zorpa_utils::AnyBlocDefiner> AppCore::blocDefiners() const {
  return {zorpa_utils::BlocDefiner<lorvo_db::AppSettingsBloc>(appSettingsBloc),
          zorpa_utils::BlocDefiner<lorvo_db::StorageProviderBloc>(storageProviderBloc),
          zorpa_utils::BlocDefiner<PermissionBloc>(permissionBloc),
          zorpa_utils::BlocDefiner<ServerConfigBloc>(serverConfigBloc)};
}

QCoro::Task<std::shared_ptr<AppCore>> buildAppCore(AppCoreServices services) {
  auto core = std::make_shared<AppCore>();

  core->appSettingsBloc = std::make_shared<lorvo_db::AppSettingsBloc>(
      std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
          lorvo_db::AppSettingsBloc::kStorePrefix));
  core->serverConfigBloc = std::make_shared<ServerConfigBloc>(
      std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
          ServerConfigBloc::kStorePrefix));

  // An injected window utility takes precedence over the desktop one.
  auto windowUtils = services.windowUtils
                         ? services.windowUtils
                         : std::make_shared<lorvo_native_tools::DesktopWindowUtils>();
  // Following starts before the await below, so the level is set at once even while the library
  // folder is still being looked up.
  followFloating(core->appSettingsBloc, std::move(windowUtils), *core->lifetime);

  // The build suspends here; a failed lookup propagates out of buildAppCore and no core is
  // returned.
  const QString libraryFolder = co_await lorvo_native_tools::getIOSafeLibraryPath(services.paths);

  core->storageProviderBloc = std::make_shared<lorvo_db::StorageProviderBloc>(
      [libraryFolder](const QString &name) {
        // Databases are opened by name inside the library folder.
        return lorvo_db::DbUtils::openSqliteDatabase(name, libraryFolder);
      },
      [libraryFolder](const QString &basePath) -> std::shared_ptr<zorpa_utils::FileStore> {
        // The name is checked before it is joined to the folder, so nothing outside the folder can
        // be reached.
        if (!isPlainFolderName(basePath))
          throw std::invalid_argument("A file store's folder must be a plain folder name, not \"" +
                                      basePath.toStdString() + "\"");
        // For example, "recording_file_store" becomes "<library folder>/recording_file_store".
        return zorpa_utils::getCommonFileStore(
            {(libraryFolder + QLatin1Char('/') + basePath).toStdString()});
      });

  core->permissionBloc = std::make_shared<PermissionBloc>(
      services.permissions ? services.permissions : std::make_shared<ChannelPermissionQueries>());

  co_return core;
}

} // namespace lorvo_app
