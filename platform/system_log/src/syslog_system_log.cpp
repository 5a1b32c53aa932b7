#include "platform/system_log/syslog_system_log.h"

#include <string>

#include <syslog.h>

namespace platform {
namespace {

class SyslogSystemLog : public SystemLog {
public:
  void write(std::string_view message) override {
    const std::string line(message);
    // The line is an argument of "%s", so that nothing in it is taken for a directive.
    syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
  }
};

} // namespace

std::shared_ptr<SystemLog> makeSyslogSystemLog() {
  return std::make_shared<SyslogSystemLog>();
}

} // namespace platform
