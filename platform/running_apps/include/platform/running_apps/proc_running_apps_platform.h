#pragma once

#include "platform/running_apps/running_apps_platform.h"

#include <memory>

namespace platform {

// Linux: the processes of /proc. Linux programs carry no bundle identifier, so none is given.
std::shared_ptr<RunningAppsPlatform> makeProcRunningAppsPlatform();

} // namespace platform
