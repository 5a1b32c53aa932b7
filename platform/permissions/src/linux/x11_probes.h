#pragma once

#include <optional>
#include <string>

namespace platform::x11_probes {

// Each opens a connection of its own to `display` ($DISPLAY when nullopt) for the question and
// closes it again; false when the display cannot be opened.
bool offersXTest(const std::optional<std::string> &display);
bool rawKeyEventsSelectable(const std::optional<std::string> &display);

} // namespace platform::x11_probes
