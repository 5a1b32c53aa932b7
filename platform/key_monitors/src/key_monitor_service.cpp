#include "platform/key_monitor_service.h"

#include "platform/backend_choice.h"
#include "platform/linux_key_monitor_service.h"
#include "platform/sim_key_monitor_service.h"

namespace platform {

std::shared_ptr<KeyMonitorService> makeKeyMonitorService() {
  if (chosenBackend() == BackendKind::Linux) {
    return std::make_shared<LinuxKeyMonitorService>();
  }
  return std::make_shared<SimKeyMonitorService>();
}

} // namespace platform
