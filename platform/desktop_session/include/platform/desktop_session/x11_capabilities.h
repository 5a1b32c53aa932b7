#pragma once

#include "platform/desktop_session/desktop_session.h"

#include <optional>
#include <string>

struct _XDisplay;

namespace platform {

// Whether a capability works in this session and, when it does not, why.
struct CapabilityCheck {
  bool available = false;
  // One sentence for the user; empty when the capability is available.
  std::string reason;

  bool operator==(const CapabilityCheck &) const = default;
};

// The reasons a check gives, as the permission view shows them.
namespace capability_reasons {
inline constexpr const char *kWaylandSession =
    "In einer Wayland-Sitzung erreichen Hotkeys, Einfügen und Tippen nur X11-Programme.";
inline constexpr const char *kNoXServer = "Der X-Server ist nicht erreichbar.";
inline constexpr const char *kNoXTest =
    "Der X-Server bietet kein XTest an; Lorvo kann keine Tasten an andere Programme senden.";
inline constexpr const char *kNoXInput =
    "Der X-Server bietet kein XInput 2.2 an; Lorvo kann die Tasten anderer Programme nicht "
    "lesen.";
inline constexpr const char *kKeyReadingRefused =
    "Der X-Server lässt Lorvo die Tasten anderer Programme nicht lesen.";
} // namespace capability_reasons

// Whether an XInput version that a server answers serves the global key reader: 2.2 or newer
// (raw key events of every client on the root window, with their repeat flag).
bool xinputVersionReadsRawKeys(int major, int minor);

// Announces XInput 2.2 on `display` and answers the extension's major opcode; nullopt when the
// server has no XInput or an older version. A connection keeps the version it announced first,
// so call this before any other XInput request on it.
std::optional<int> announceXInputForRawKeys(_XDisplay *display);

// Key events synthesized through XTest reach the other programs of the session: the server
// offers XTest and the session is not a Wayland session. `display` nullptr: no X server.
CapabilityCheck checkKeyInjection(_XDisplay *display, const DesktopSession &session);
// The same on a connection of its own to `displayName` ($DISPLAY when nullopt), closed again.
CapabilityCheck checkKeyInjection(const std::optional<std::string> &displayName,
                                  const DesktopSession &session);

// Key events of the other programs can be read: the session is not a Wayland session, and
// XInput 2.2 raw key presses and releases can be selected on the root window (selected and
// deselected again on a connection of its own to `displayName`, $DISPLAY when nullopt).
CapabilityCheck checkGlobalKeyReading(const std::optional<std::string> &displayName,
                                      const DesktopSession &session);

} // namespace platform
