#pragma once

#include <optional>
#include <string>
#include <string_view>

// The line printed at start when nobody chose the platform (LORVO_PLATFORM unset) and there is
// no display, so the simulated platform is taken: pastes, typing and hotkeys then reach no other
// program, and the user must hear why. `lorvoPlatform` is LORVO_PLATFORM (nullopt when unset),
// `display` the value of DISPLAY (nullopt when unset). Nothing in every other case.
std::optional<std::string> simulatedPlatformNotice(std::optional<std::string_view> lorvoPlatform,
                                                   std::optional<std::string_view> display);
