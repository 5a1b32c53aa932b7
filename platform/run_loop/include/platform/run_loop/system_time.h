#pragma once

#include "platform/clock/clock.h"
#include "platform/run_loop/random_source.h"
#include "platform/run_loop/run_loop.h"
#include "platform/run_loop/sleeper.h"

#include <memory>

namespace platform {

// The real backends: the steady clock, the Qt event loop of the main thread, a sleep of the
// calling thread and a random source seeded by the system.
std::shared_ptr<Clock> makeSystemClock();
std::shared_ptr<RunLoop> makeMainRunLoop();
std::shared_ptr<Sleeper> makeThreadSleeper();
std::shared_ptr<RandomSource> makeSystemRandomSource();

} // namespace platform
