#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace platform {
class PathsPlatform;
}

namespace lorvo_native_tools {

// The application's folder on disk (the library folder of the paths service, "Lorvo" in the
// user's data folder), created with its parents when missing, for the user alone (0700; an
// existing folder is narrowed to the user). Fails (std::runtime_error) when the
// folder is empty or relative or cannot be created. `paths` nullptr: the paths service of the
// engine's service registry. Main thread.
QCoro::Task<QString> getIOSafeLibraryPath(std::shared_ptr<platform::PathsPlatform> paths = nullptr);

} // namespace lorvo_native_tools
