#pragma once

#include <chrono>
#include <string>

namespace platform::pulse_probe {

struct MicrophoneProbe {
  bool reachedServer = false;
  int inputDevices = 0; // sources that are not monitors of an output
  bool opened = false;  // a record stream on one of them became ready

  bool granted() const { return reachedServer && inputDevices > 0 && opened; }
};

// Asks the audio server through libpulse: lists its sources and opens a short record stream on
// the first one that is not a monitor. Blocks for at most `timeout`; call it off the main
// thread.
MicrophoneProbe probeMicrophone(std::chrono::milliseconds timeout = std::chrono::seconds(3));

} // namespace platform::pulse_probe
