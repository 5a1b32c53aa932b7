/*
 * Wraps a PulseAudio client. PulseConnection owns a threaded mainloop and a context and connects
 * synchronously by waiting, under the mainloop lock, until the context is ready or fails;
 * callbacks mostly just signal the loop to wake a waiter. Listing devices and watching sources
 * start an operation and block in waitFor until it ends. PulseCapture borrows a connection's
 * mainloop and context to open a record stream, waits for it to be ready and then for its first
 * samples, and passes each fragment to onSamples on the mainloop thread. pa_threaded_mainloop_wait
 * releases the lock while waiting, which is what lets the callbacks run.
 */
#include "pulse_connection.h"

#include <cstring>
#include <memory>

namespace platform::audio_detail {

namespace {

// Holds the mainloop lock for a scope.
class MainloopLock {
public:
  // Must not be taken inside a mainloop callback: that thread already holds the lock there.
  explicit MainloopLock(pa_threaded_mainloop *loop) : loop_(loop) {
    pa_threaded_mainloop_lock(loop_);
  }
  ~MainloopLock() { pa_threaded_mainloop_unlock(loop_); }
  MainloopLock(const MainloopLock &) = delete;
  MainloopLock &operator=(const MainloopLock &) = delete;

private:
  pa_threaded_mainloop *loop_;
};

// Waits (the lock held) until an operation has ended; the callbacks signal the mainloop.
void waitFor(pa_threaded_mainloop *loop, pa_operation *operation) {
  if (!operation) {
    return;
  }
  // The state is checked again after each wake, since the loop is signalled by other callbacks
  // too.
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    pa_threaded_mainloop_wait(loop);
  }
  pa_operation_unref(operation);
}

} // namespace

PulseConnection::PulseConnection(const std::optional<std::string> &server) {
  // Each failure branch frees, in reverse order, only what has already been created.
  mainloop_ = pa_threaded_mainloop_new();
  if (!mainloop_) {
    throw AudioError("Cannot start the audio client");
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Lorvo");
  if (!context_) {
    pa_threaded_mainloop_free(mainloop_);
    throw AudioError("Cannot start the audio client");
  }
  // Set before the mainloop starts so no state change is missed; it passes this, so the connection
  // must not move.
  pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
  // Once the loop thread runs, every use of the context below needs the lock.
  if (pa_threaded_mainloop_start(mainloop_) < 0) {
    pa_context_unref(context_);
    pa_threaded_mainloop_free(mainloop_);
    throw AudioError("Cannot start the audio client");
  }
  std::string failure;
  {
    MainloopLock lock(mainloop_);
    // With NOAUTOSPAWN no server is launched when none runs; the connection fails instead.
    if (pa_context_connect(context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
      failure = lastError();
    } else {
      // Each state change wakes this wait through onContextState; the loop ends on READY or on a
      // failed or terminated state.
      for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
          break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
          failure = lastError();
          break;
        }
        pa_threaded_mainloop_wait(mainloop_);
      }
    }
  }
  // The cleanup runs after the lock scope, because pa_threaded_mainloop_stop must not be called
  // with the lock held.
  if (!failure.empty()) {
    pa_threaded_mainloop_stop(mainloop_);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(mainloop_);
    throw AudioError("Cannot connect to the audio server: " + failure);
  }
}

SourceConnector PulseConnection::connector() {
  return [](const std::optional<std::string> &server) -> std::unique_ptr<SourceConnection> {
    return std::make_unique<PulseConnection>(server);
  };
}

PulseConnection::~PulseConnection() {
  {
    MainloopLock lock(mainloop_);
    // The callbacks are cleared under the lock before disconnecting, so none can reach this object
    // once it is being destroyed.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
  }
  pa_threaded_mainloop_stop(mainloop_);
  pa_context_unref(context_);
  pa_threaded_mainloop_free(mainloop_);
}

std::string PulseConnection::lastError() const {
  return pa_strerror(pa_context_errno(context_));
}

void PulseConnection::onContextState(pa_context *, void *self) {
  pa_threaded_mainloop_signal(static_cast<PulseConnection *>(self)->mainloop_, 0);
}

std::vector<AudioInputDevice> PulseConnection::inputDevices() {
  // Collect lives on this stack frame, which stays valid because the function waits for the
  // operation to end.
  struct Collect {
    pa_threaded_mainloop *loop;
    std::vector<AudioInputDevice> devices;
  } collect{mainloop_, {}};
  MainloopLock lock(mainloop_);
  pa_operation *operation = pa_context_get_source_info_list(
      context_,
      [](pa_context *, const pa_source_info *info, int eol, void *data) {
        auto *collect = static_cast<Collect *>(data);
        // Sink monitors are skipped, so only real inputs are listed; a source without a
        // description shows its name.
        if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX) {
          collect->devices.push_back(
              {info->name, info->description ? info->description : info->name});
        }
        // The callback runs once per source and then once with eol set; only that last call wakes
        // the waiter, e.g. two microphones give three calls.
        if (eol != 0) {
          pa_threaded_mainloop_signal(collect->loop, 0);
        }
      },
      &collect);
  if (!operation) {
    throw AudioError("Cannot list the audio input devices: " + lastError());
  }
  waitFor(mainloop_, operation);
  return collect.devices;
}

void PulseConnection::watchSources(std::function<void()> onChange) {
  MainloopLock lock(mainloop_);
  // Assigned under the lock because onSubscription reads it on the mainloop thread.
  onSourcesChanged_ = std::move(onChange);
  // The event callback is installed before subscribing, so no event after the subscription is
  // missed.
  pa_context_set_subscribe_callback(context_, &PulseConnection::onSubscription, this);
  pa_operation *operation = pa_context_subscribe(
      context_, PA_SUBSCRIPTION_MASK_SOURCE,
      [](pa_context *, int, void *data) {
        // The completion callback gets the mainloop as its data, so all it does is wake waitFor.
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(data), 0);
      },
      mainloop_);
  if (!operation) {
    throw AudioError("Cannot follow the audio input devices: " + lastError());
  }
  waitFor(mainloop_, operation);
}

void PulseConnection::onSubscription(pa_context *, pa_subscription_event_type_t type, std::uint32_t,
                                     void *self) {
  // Only added or removed sources notify; change events, such as a volume change, are ignored.
  const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  auto *connection = static_cast<PulseConnection *>(self);
  if ((kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE) &&
      connection->onSourcesChanged_) {
    connection->onSourcesChanged_();
  }
}

PulseCapture::PulseCapture(PulseConnection &connection, Callbacks callbacks)
    : connection_(connection), callbacks_(std::move(callbacks)) {}

PulseCapture::~PulseCapture() {
  close();
}

void PulseCapture::open(const std::optional<AudioInputDevice> &device, int sampleRate,
                        int channels) {
  pa_threaded_mainloop *loop = connection_.mainloop();
  MainloopLock lock(loop);
  const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, std::uint32_t(sampleRate),
                                    std::uint8_t(channels)};
  stream_ = pa_stream_new(connection_.context(), "Dictation", &sampleFormat, nullptr);
  if (!stream_) {
    throw AudioError("Cannot open the audio input: " + connection_.lastError());
  }
  pa_stream_set_state_callback(stream_, &PulseCapture::onStreamState, this);
  pa_stream_set_read_callback(stream_, &PulseCapture::onRead, this);
  pa_buffer_attr attributes;
  // Every field becomes (uint32_t)-1, PulseAudio's value for the server's default; fragsize is
  // then overridden.
  std::memset(&attributes, 0xff, sizeof attributes); // every field: the server's choice
  // Example: 16000 Hz mono S16LE is 32000 bytes a second, so 20 ms gives a 640-byte fragment.
  attributes.fragsize = std::uint32_t(pa_usec_to_bytes(20 * 1000, &sampleFormat));
  // ADJUST_LATENCY has the server size its buffering to fragsize, so fragments arrive at about
  // that interval.
  auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
  if (device) {
    // Only an explicitly chosen device is pinned; the default source may follow the server's
    // default.
    flags = pa_stream_flags_t(flags | PA_STREAM_DONT_MOVE);
  }
  if (pa_stream_connect_record(stream_, device ? device->id.c_str() : nullptr, &attributes, flags) <
      0) {
    throw AudioError("Cannot open the audio input: " + connection_.lastError());
  }
  // Each pass waits for onStreamState's signal, until the stream is ready or has failed.
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) {
      // From here on, a stream that leaves the good states is reported through onFailure, and
      // close drains what is left.
      ready_ = true;
      waitForFirstSamples();
      return;
    }
    if (!PA_STREAM_IS_GOOD(state)) {
      // The error is read before the stream is released, while it still reflects the failed
      // connect.
      const int error = pa_context_errno(connection_.context());
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_unref(stream_);
      stream_ = nullptr;
      // A missing source becomes a message naming the chosen device, or saying that no default
      // exists.
      if (error == PA_ERR_NOENTITY) {
        throw AudioError(device ? "The input device \"" + device->label + "\" is not available"
                                : std::string("No audio input device is available"));
      }
      throw AudioError(std::string("Cannot open the audio input: ") + pa_strerror(error));
    }
    pa_threaded_mainloop_wait(loop);
  }
}

void PulseCapture::waitForFirstSamples() {
  // Some sources (a remapped monitor, a suspended device) deliver their first audio long after
  // the stream is ready; the recording counts from the first samples, so that nothing before
  // them is taken for recorded time.
  pa_threaded_mainloop *loop = connection_.mainloop();
  // The timer runs on the mainloop thread; it is created and freed here with the lock held.
  pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
  timeval deadline;
  pa_gettimeofday(&deadline);
  // The deadline is now plus 5000 ms, i.e. 5000000 µs.
  pa_timeval_add(&deadline, pa_usec_t(kFirstSamplesTimeout.count()) * PA_USEC_PER_MSEC);
  bool timedOut = false;
  struct Waiting {
    pa_threaded_mainloop *loop;
    bool *timedOut;
  } waiting{loop, &timedOut};
  pa_time_event *timer = api->time_new(
      api, &deadline,
      [](pa_mainloop_api *, pa_time_event *, const timeval *, void *data) {
        auto *waiting = static_cast<Waiting *>(data);
        *waiting->timedOut = true;
        pa_threaded_mainloop_signal(waiting->loop, 0);
      },
      &waiting);
  // Woken by readAvailable on the first samples, by the timer, or by onStreamState when the stream
  // changes state.
  while (!gotSamples_ && !timedOut && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
    pa_threaded_mainloop_wait(loop);
  }
  api->time_free(timer);
  if (!gotSamples_) {
    // closing_ stays set, so a later state change is not reported as a failure during recording.
    closing_ = true;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    throw AudioError("The input device delivers no audio");
  }
}

void PulseCapture::close() {
  if (!stream_) {
    return;
  }
  MainloopLock lock(connection_.mainloop());
  closing_ = true;
  // Fragments still buffered are handed to onSamples before disconnecting, but only from a stream
  // that became and still is ready.
  if (ready_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
    readAvailable();
  }
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseCapture::onStreamState(pa_stream *stream, void *self) {
  auto *capture = static_cast<PulseCapture *>(self);
  // Signals on every change so the waits in open and waitForFirstSamples re-check the state.
  pa_threaded_mainloop_signal(capture->connection_.mainloop(), 0);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  // Only a stream that was running and is not being closed reports failure; a failure while
  // opening surfaces as open's exception.
  if (capture->ready_ && !capture->closing_ && !PA_STREAM_IS_GOOD(state) &&
      capture->callbacks_.onFailure) {
    capture->callbacks_.onFailure("The input device went away during the recording");
  }
}

void PulseCapture::onRead(pa_stream *, std::size_t, void *self) {
  static_cast<PulseCapture *>(self)->readAvailable();
}

void PulseCapture::readAvailable() {
  for (;;) {
    const void *data = nullptr;
    std::size_t bytes = 0;
    // A failed peek or an empty buffer ends the loop; nothing is left to read right now.
    if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) {
      return;
    }
    if (data) { // no data but a size: a hole in the stream, nothing to record
      if (!gotSamples_) {
        gotSamples_ = true;
        // Wakes waitForFirstSamples, which is blocked until this point.
        pa_threaded_mainloop_signal(connection_.mainloop(), 0);
      }
      const auto *samples = static_cast<const std::int16_t *>(data);
      if (callbacks_.onSamples) {
        // Each sample is two bytes, so a 640-byte fragment gives 320 samples, interleaved across
        // the channels.
        callbacks_.onSamples(std::span(samples, bytes / sizeof(std::int16_t)));
      }
    }
    // Every non-empty peek, holes included, must be dropped, or the next peek returns the same
    // fragment.
    pa_stream_drop(stream_);
  }
}

} // namespace platform::audio_detail
