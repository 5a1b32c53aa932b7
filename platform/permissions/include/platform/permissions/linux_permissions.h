#pragma once

#include "platform/audio/pulse_module.h"
#include "platform/desktop_session/desktop_session.h"
#include "platform/permissions/permissions_platform.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The grants on a Linux desktop:
//  - accessibility: the X server offers XTest, so typing and pasting reach other programs;
//  - input monitoring: XInput 2.2 raw key events can be selected on the root window, as the
//    global key reader selects them;
//  - microphone: the audio server (PulseAudio or PipeWire's PulseAudio service) lists at least
//    one input device that is not a monitor of an output, and one of them can be opened for
//    recording. No dialog exists: a request asks the audio server the same question. The audio
//    server module `pulse` asks; where it cannot be loaded the microphone is not granted and the
//    log says why.
// In a Wayland session accessibility and input monitoring are not granted: its X server reaches
// only the X11 programs. The reasons say so, or what the X server lacks.
// Settings open with the desktop's settings program where one is known (GNOME, KDE Plasma,
// Xfce), started without a shell and with fixed arguments.
// `display`: the X display to ask; nullopt for $DISPLAY. `session`: the session it belongs to.
std::shared_ptr<PermissionsPlatform>
makeLinuxPermissionsPlatform(std::optional<std::string> display = std::nullopt,
                             DesktopSession session = DesktopSession::ofThisProcess(),
                             std::shared_ptr<PulseModule> pulse = PulseModule::besideExecutable());

} // namespace platform
