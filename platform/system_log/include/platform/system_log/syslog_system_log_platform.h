#pragma once

#include "platform/system_log/system_log_platform.h"

#include <memory>

namespace platform {

// The Linux system log (syslog, user facility), under the program's name.
std::shared_ptr<SystemLogPlatform> makeSyslogSystemLogPlatform();

} // namespace platform
