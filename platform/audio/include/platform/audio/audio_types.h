#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// A failure of the recorder or the player; what() is a message for the user ("No audio input
// device is available", "Cannot write the recording file <path>: Permission denied").
class AudioError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An audio input device as the audio server names it: `id` is what a recording asks for, `label`
// what a person reads.
struct AudioInputDevice {
  std::string id;
  std::string label;
  bool operator==(const AudioInputDevice &) const = default;
};

// One level reading, in dBFS (0 is full scale; silence is strongly negative): `current` over the
// last interval, `max` the highest `current` since the recording started.
struct Amplitude {
  double current = kSilenceDbfs;
  double max = kSilenceDbfs;
  static constexpr double kSilenceDbfs = -160.0;
  bool operator==(const Amplitude &) const = default;
};

// The file format a recording is written in.
enum class AudioEncoder {
  aacLc, // AAC-LC in an MP4 (M4A) container
  wav,   // 16-bit PCM in a RIFF WAVE file
  flac,  // FLAC in its native container
};

// What happens when the system interrupts the recording (another program takes the device).
enum class AudioInterruptionMode { none, pause, pauseResume };

// Everything a recording is started with.
struct RecordConfig {
  AudioEncoder encoder = AudioEncoder::aacLc;
  int bitRate = 128000;
  int sampleRate = 16000;
  int numChannels = 1;
  // None: the system's default input.
  std::optional<AudioInputDevice> device;
  bool autoGain = false;
  bool echoCancel = false;
  bool noiseSuppress = false;
  AudioInterruptionMode interruption = AudioInterruptionMode::pause;
};

// Why a recording ended by itself before its stop. `message` is for the user ("The input device
// went away during the recording", "Writing the recording failed: No space left on device").
struct RecordingInterruption {
  enum class Reason {
    inputLost,   // the device or the audio server went away
    writeFailed, // the file could not take more audio (a full disk)
  };
  Reason reason = Reason::inputLost;
  std::string message;
  bool operator==(const RecordingInterruption &) const = default;
};

// The state of a player.
enum class PlayerState { stopped, playing, paused, completed };

using MediaDuration = std::chrono::microseconds;

} // namespace platform
