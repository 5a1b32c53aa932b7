#include "platform/key_monitors/key_monitor_service.h"

#include "platform/backend_choice/backend_choice.h"
#include "platform/key_monitors/linux_key_monitor_service.h"
#include "platform/key_monitors/simulated_key_monitor_service.h"

namespace platform {

std::shared_ptr<KeyMonitorService> makeKeyMonitorService() {
  if (chosenBackend() == BackendKind::Linux) {
    return std::make_shared<LinuxKeyMonitorService>();
  }
  return std::make_shared<SimulatedKeyMonitorService>();
}

} // namespace platform
