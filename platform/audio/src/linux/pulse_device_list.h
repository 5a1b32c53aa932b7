#pragma once

#include "platform/audio/source_connection.h"

#include "engine/stream.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio_detail {

class DeviceWatcher;

// The audio server's input devices, listed and followed over server connections of their own,
// made by `connect`: the audio server module's, linked by the audio module and loaded by the host
// (so the host lists and follows the devices without loading the audio module). Main thread.
class PulseDeviceList {
public:
  // `server` none means the default server (PULSE_SERVER or the session's socket).
  PulseDeviceList(std::optional<std::string> server, SourceConnector connect);
  ~PulseDeviceList();
  PulseDeviceList(const PulseDeviceList &) = delete;
  PulseDeviceList &operator=(const PulseDeviceList &) = delete;

  // The sources that can be recorded from now (monitors of outputs left out), read on the audio
  // pool; fails with AudioError when the server cannot be reached or `connect` fails.
  QCoro::Task<std::vector<AudioInputDevice>> list();

  // The list after each change of the sources; following starts at the first call.
  engine::Stream<std::vector<AudioInputDevice>> &changes();

private:
  std::optional<std::string> server_;
  SourceConnector connect_;
  std::shared_ptr<engine::Stream<std::vector<AudioInputDevice>>> changes_;
  std::shared_ptr<DeviceWatcher> watcher_;
};

} // namespace platform::audio_detail
