#pragma once

namespace platform::pulse_probe {

// What the audio server answered to the microphone check.
struct MicrophoneProbe {
  bool reachedServer = false;
  int inputDevices = 0; // sources that are not monitors of an output
  bool opened = false;  // a record stream on one of them became ready

  bool granted() const { return reachedServer && inputDevices > 0 && opened; }
};

} // namespace platform::pulse_probe
