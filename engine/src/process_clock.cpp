/*
 * Returns a reference to one process-wide clock pointer, which stays empty until it is assigned.
 */
#include "engine/process_clock.h"

namespace engine {

std::shared_ptr<runtime::Clock> &processClockSlot() {
  static std::shared_ptr<runtime::Clock> slot;
  return slot;
}

} // namespace engine
