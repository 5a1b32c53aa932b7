#pragma once

#include "platform/system_log/system_log.h"

#include <memory>

namespace platform {

// The Linux system log (syslog, user facility), under the program's name.
std::shared_ptr<SystemLog> makeSyslogSystemLog();

} // namespace platform
