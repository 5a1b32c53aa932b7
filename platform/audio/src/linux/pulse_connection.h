#pragma once

#include "platform/audio/source_connection.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::audio_detail {

// One connection to the PulseAudio server (or PipeWire's server that speaks its protocol), with
// its own pa_threaded_mainloop thread. The blocking calls below are made from a worker thread,
// never from the main thread; the callbacks run on the mainloop thread. Not copyable.
class PulseConnection : public SourceConnection {
public:
  // Connects; `server` none means the default server (PULSE_SERVER or the session's socket).
  explicit PulseConnection(const std::optional<std::string> &server);
  ~PulseConnection() override;
  PulseConnection(const PulseConnection &) = delete;
  PulseConnection &operator=(const PulseConnection &) = delete;

  std::vector<AudioInputDevice> inputDevices() override;
  // `onChange` runs on the mainloop thread.
  void watchSources(std::function<void()> onChange) override;

  // The connector that makes these connections, for whoever links this library.
  static SourceConnector connector();

  pa_threaded_mainloop *mainloop() const { return mainloop_; }
  pa_context *context() const { return context_; }
  std::string lastError() const;

private:
  static void onContextState(pa_context *context, void *self);
  static void onSubscription(pa_context *, pa_subscription_event_type_t type, std::uint32_t,
                             void *self);

  pa_threaded_mainloop *mainloop_ = nullptr;
  pa_context *context_ = nullptr;
  std::function<void()> onSourcesChanged_;
};

// Records 16-bit PCM from one source through a PulseConnection: ~20 ms fragments with
// PA_STREAM_ADJUST_LATENCY. Samples and the failure of a running stream are reported on the
// mainloop thread.
class PulseCapture {
public:
  struct Callbacks {
    std::function<void(std::span<const std::int16_t>)> onSamples;
    // The stream ended without close() (the device went away).
    std::function<void(const std::string &message)> onFailure;
  };

  PulseCapture(PulseConnection &connection, Callbacks callbacks);
  ~PulseCapture();
  PulseCapture(const PulseCapture &) = delete;
  PulseCapture &operator=(const PulseCapture &) = delete;

  // How long a source may take to deliver its first samples after the stream is ready.
  static constexpr std::chrono::milliseconds kFirstSamplesTimeout{5000};

  // Opens `device` (none: the default source) and waits until the first samples have arrived. A
  // chosen device is not moved elsewhere by the server when it goes away: the recording fails
  // instead.
  void open(const std::optional<AudioInputDevice> &device, int sampleRate, int channels);
  // Takes what the server still holds for us and ends the stream.
  void close();

private:
  static void onStreamState(pa_stream *stream, void *self);
  static void onRead(pa_stream *stream, std::size_t bytes, void *self);
  void readAvailable();
  void waitForFirstSamples();

  PulseConnection &connection_;
  Callbacks callbacks_;
  pa_stream *stream_ = nullptr;
  bool closing_ = false;
  bool ready_ = false;
  bool gotSamples_ = false;
};

} // namespace platform::audio_detail
