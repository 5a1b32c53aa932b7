#pragma once

#include "platform/clock/clock_platform.h"
#include "platform/run_loop/random_platform.h"
#include "platform/run_loop/run_loop_platform.h"
#include "platform/run_loop/sleeper_platform.h"

#include <memory>

namespace platform {

// The real backends: the steady clock, the Qt event loop of the main thread, a sleep of the
// calling thread and a random source seeded by the system.
std::shared_ptr<ClockPlatform> makeSystemClockPlatform();
std::shared_ptr<RunLoopPlatform> makeMainRunLoopPlatform();
std::shared_ptr<SleeperPlatform> makeThreadSleeperPlatform();
std::shared_ptr<RandomPlatform> makeSystemRandomPlatform();

} // namespace platform
