/*
 * Resolves the application's library folder through the paths service (given, or looked up in the
 * registry) and rejects an empty or relative path. It then creates the folder in the background
 * through makePrivateFolder and returns it in QDir::cleanPath form.
 */
#include "desktop_window_utils/io_safe_library_path.h"

#include "engine/async.h"
#include "engine/service_registry.h"
#include "platform/paths/paths_platform.h"
#include "platform/paths/private_files.h"
#include "zorpa_utils/errors.h"

#include <QDir>

#include <stdexcept>

namespace lorvo_native_tools {

QCoro::Task<QString> getIOSafeLibraryPath(std::shared_ptr<platform::PathsPlatform> paths) {
  if (!paths) {
    paths = engine::ServiceRegistry::global().find<platform::PathsPlatform>();
  }
  if (!paths) {
    throw zorpa_utils::StateError("no paths service is installed");
  }
  const QString folder = paths->libraryFolder();
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    throw std::runtime_error("the library folder must be an absolute path");
  }
  // The folder is created off the calling thread. An exception thrown by makePrivateFolder
  // surfaces at the co_await below.
  QCoro::Task<void> creating =
      engine::runInBackground([folder] { platform::makePrivateFolder(folder); });
  co_await std::move(creating);
  QString created = QDir::cleanPath(folder);
  co_return created;
}

} // namespace lorvo_native_tools
