/*
 * Returns nothing when LORVO_PLATFORM is set to any value, even empty, or when DISPLAY is
 * non-empty. An empty DISPLAY counts as unset: DISPLAY="" with LORVO_PLATFORM unset yields the
 * notice.
 */
#include "platform_notice.h"

std::optional<std::string> simulatedPlatformNotice(std::optional<std::string_view> lorvoPlatform,
                                                   std::optional<std::string_view> display) {
  if (lorvoPlatform || (display && !display->empty())) {
    return std::nullopt;
  }
  return "Lorvo: DISPLAY is not set, so the simulated platform is used: dictated text, typing "
         "and hotkeys reach no other program (set DISPLAY for the X11 desktop, or "
         "LORVO_PLATFORM=sim to choose the simulation)";
}
