/*
 * Checks the microphone path with a private libpulse main loop run on the calling thread. It
 * connects to the server, lists the sources, then opens a 16 kHz mono record stream on the first
 * source that is not a monitor. The callbacks share one Probe record and advance its phase;
 * finish() marks it Done and quits the loop, which ends the polling in probeMicrophone. Whatever
 * result fields were set by then are returned.
 */
#include "pulse_microphone_probe.h"

#include <pulse/pulseaudio.h>

#include <optional>

namespace platform::pulse_probe {
namespace {

// Connecting and Listing are assigned but never tested; the loop below only checks for Done.
enum class Phase { Connecting, Listing, Opening, Done };

struct Probe {
  pa_mainloop *loop = nullptr;
  pa_context *context = nullptr;
  pa_stream *stream = nullptr;
  Phase phase = Phase::Connecting;
  MicrophoneProbe result;
  // Name of the first named non-monitor source; none means no stream is opened.
  std::optional<std::string> firstSource;
};

void finish(Probe &probe) {
  probe.phase = Phase::Done;
  pa_mainloop_quit(probe.loop, 0);
}

void onStreamState(pa_stream *stream, void *userdata) {
  auto &probe = *static_cast<Probe *>(userdata);
  switch (pa_stream_get_state(stream)) {
  // A ready stream means the server accepted recording from the source; the stream itself is torn
  // down in probeMicrophone.
  case PA_STREAM_READY:
    probe.result.opened = true;
    finish(probe);
    break;
  case PA_STREAM_FAILED:
  case PA_STREAM_TERMINATED:
    finish(probe);
    break;
  default:
    break;
  }
}

void openFirstSource(Probe &probe) {
  if (!probe.firstSource) {
    finish(probe);
    return;
  }
  probe.phase = Phase::Opening;
  const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 16000, 1};
  probe.stream = pa_stream_new(probe.context, "Lorvo microphone check", &sampleFormat, nullptr);
  if (probe.stream == nullptr) {
    finish(probe);
    return;
  }
  pa_stream_set_state_callback(probe.stream, onStreamState, &probe);
  // A connect refused at once ends the probe with opened still false; otherwise onStreamState
  // decides.
  if (pa_stream_connect_record(probe.stream, probe.firstSource->c_str(), nullptr,
                               PA_STREAM_NOFLAGS) < 0) {
    finish(probe);
  }
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata) {
  auto &probe = *static_cast<Probe *>(userdata);
  // The listing ends with one call whose eol is nonzero, so every non-monitor source has been
  // counted before one is opened.
  if (eol != 0) {
    openFirstSource(probe);
    return;
  }
  if (info == nullptr || info->monitor_of_sink != PA_INVALID_INDEX) {
    return; // a monitor records what an output plays, not a microphone
  }
  ++probe.result.inputDevices;
  if (!probe.firstSource && info->name != nullptr) {
    probe.firstSource = info->name;
  }
}

void onContextState(pa_context *context, void *userdata) {
  auto &probe = *static_cast<Probe *>(userdata);
  switch (pa_context_get_state(context)) {
  case PA_CONTEXT_READY: {
    probe.result.reachedServer = true;
    probe.phase = Phase::Listing;
    // The operation keeps running after its reference is dropped; onSource receives each source
    // and then the end.
    pa_operation *listing = pa_context_get_source_info_list(context, onSource, &probe);
    if (listing == nullptr) {
      finish(probe);
    } else {
      pa_operation_unref(listing);
    }
    break;
  }
  case PA_CONTEXT_FAILED:
  case PA_CONTEXT_TERMINATED:
    finish(probe);
    break;
  default:
    break;
  }
}

void onTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata) {
  finish(*static_cast<Probe *>(userdata));
}

} // namespace

MicrophoneProbe probeMicrophone(std::chrono::milliseconds timeout) {
  Probe probe;
  probe.loop = pa_mainloop_new();
  if (probe.loop == nullptr) {
    return probe.result;
  }
  pa_mainloop_api *api = pa_mainloop_get_api(probe.loop);
  probe.context = pa_context_new(api, "Lorvo");
  if (probe.context != nullptr) {
    pa_context_set_state_callback(probe.context, onContextState, &probe);
    // No autospawn: a check must not start an audio server.
    if (pa_context_connect(probe.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      timeval deadline{};
      pa_gettimeofday(&deadline);
      // Milliseconds become microseconds: a 2000 ms timeout puts the deadline 2,000,000 µs after
      // now.
      pa_timeval_add(&deadline, static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC);
      // The timer calls finish whatever phase was reached, so the wait is bounded by about the
      // timeout.
      pa_time_event *timer = api->time_new(api, &deadline, onTimeout, &probe);
      while (probe.phase != Phase::Done) {
        // A negative return, after a quit or an error, leaves the loop even when the phase is not
        // Done.
        if (pa_mainloop_iterate(probe.loop, 1, nullptr) < 0) {
          break;
        }
      }
      if (timer != nullptr) {
        api->time_free(timer);
      }
    }
    if (probe.stream != nullptr) {
      // Callbacks are cleared before disconnecting, so the state changes the teardown causes never
      // reach the Probe on this stack frame.
      pa_stream_set_state_callback(probe.stream, nullptr, nullptr);
      pa_stream_disconnect(probe.stream);
      pa_stream_unref(probe.stream);
    }
    pa_context_set_state_callback(probe.context, nullptr, nullptr);
    pa_context_disconnect(probe.context);
    pa_context_unref(probe.context);
  }
  pa_mainloop_free(probe.loop);
  return probe.result;
}

} // namespace platform::pulse_probe
