#include "platform/key_monitors/simulated_key_monitor_service.h"

namespace platform {

std::size_t SimulatedKeyMonitorService::listenerCount(Stream stream) const {
  return stream == Stream::Local ? local_.listenerCount() : global_.listenerCount();
}

std::size_t SimulatedKeyMonitorService::readingStarts(Stream stream) const {
  return stream == Stream::Local ? localStarts_ : globalStarts_;
}

} // namespace platform
