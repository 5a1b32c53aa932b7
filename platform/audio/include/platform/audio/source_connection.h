#pragma once

#include "platform/audio/audio_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio_detail {

// A connection to the audio server that lists and follows its sources. The calls block: make
// them from a worker thread, never from the main thread.
class SourceConnection {
public:
  virtual ~SourceConnection() = default;

  // The sources that can be recorded from, monitors of outputs left out.
  virtual std::vector<AudioInputDevice> inputDevices() = 0;

  // Calls `onChange` on the connection's own thread whenever a source is added or removed.
  virtual void watchSources(std::function<void()> onChange) = 0;
};

// Connects to `server` (none: PULSE_SERVER or the session's socket); fails with AudioError when
// the server cannot be reached.
using SourceConnector =
    std::function<std::unique_ptr<SourceConnection>(const std::optional<std::string> &server)>;

} // namespace platform::audio_detail
