#include "platform/system_log/syslog_system_log_platform.h"

#include <string>

#include <syslog.h>

namespace platform {
namespace {

class SyslogSystemLogPlatform : public SystemLogPlatform {
public:
  void write(std::string_view message) override {
    const std::string line(message);
    // The line is an argument of "%s", so that nothing in it is taken for a directive.
    syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
  }
};

} // namespace

std::shared_ptr<SystemLogPlatform> makeSyslogSystemLogPlatform() {
  return std::make_shared<SyslogSystemLogPlatform>();
}

} // namespace platform
