#pragma once

#include <memory>

namespace zorpa_utils {
class Clock;
}

namespace engine {

// Where the process keeps its one clock and timer source, `runtime::Clock::current()`. The
// slot lives in the engine library, which the host and the application library share: each of
// them links its own copy of zorpa_utils, and without a common slot each copy would keep a clock
// of its own, so a test clock installed on one side would not move the other. Empty until the
// clock is first asked for. Main thread.
std::shared_ptr<runtime::Clock> &processClockSlot();

} // namespace engine
