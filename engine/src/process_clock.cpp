#include "engine/process_clock.h"

namespace engine {

std::shared_ptr<zorpa_utils::Clock> &processClockSlot() {
  static std::shared_ptr<zorpa_utils::Clock> slot;
  return slot;
}

} // namespace engine
