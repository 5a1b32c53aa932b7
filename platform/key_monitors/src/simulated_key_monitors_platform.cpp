#include "platform/key_monitors/simulated_key_monitors_platform.h"

namespace platform {

std::size_t SimulatedKeyMonitorsPlatform::listenerCount(Stream stream) const {
  return stream == Stream::Local ? local_.listenerCount() : global_.listenerCount();
}

std::size_t SimulatedKeyMonitorsPlatform::readingStarts(Stream stream) const {
  return stream == Stream::Local ? localStarts_ : globalStarts_;
}

} // namespace platform
