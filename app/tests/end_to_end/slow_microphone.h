#pragma once

// A microphone that is slow to start, on the test session's audio server: a source that delivers
// nothing until the test feeds it (PulseAudio's pipe source on a FIFO). A recording from it
// waits for its first samples until feed() is called. The source is removed again with the
// object: the audio server is shared by every test.
#include <QTemporaryDir>

#include <chrono>
#include <string>

namespace lorvo_end_to_end {

class SlowMicrophone {
public:
  // Loads the source; ready() tells whether that worked.
  SlowMicrophone();
  ~SlowMicrophone();
  SlowMicrophone(const SlowMicrophone &) = delete;
  SlowMicrophone &operator=(const SlowMicrophone &) = delete;

  bool ready() const { return !module_.empty(); }
  // The source's name, for PULSE_SOURCE.
  const std::string &name() const { return name_; }
  // Delivers `duration` of a tone (16 kHz mono): a recording waiting for the source starts now.
  // False when the source cannot be written to.
  bool feed(std::chrono::milliseconds duration);

private:
  QTemporaryDir folder_;
  std::string name_;
  std::string module_;
};

} // namespace lorvo_end_to_end
