// A loadable module with its own copy of zorpa_utils, as libApp.so and the host each have one:
// it reports the time of the clock that its copy sees.
#include "runtime/clock.h"

#include <QtGlobal>

#include <chrono>

extern "C" Q_DECL_EXPORT long long zorpa_clock_reader_steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             runtime::Clock::current().steadyNow().time_since_epoch())
      .count();
}
