#pragma once

#include "platform/audio/microphone_probe.h"

#include <chrono>

namespace platform::pulse_probe {

// Asks the audio server through libpulse: lists its sources and opens a short record stream on
// the first one that is not a monitor. Blocks for at most `timeout`; call it off the main
// thread.
MicrophoneProbe probeMicrophone(std::chrono::milliseconds timeout);

} // namespace platform::pulse_probe
