#include "chordwatch/api/method_channel_chordwatch.h"

#include "runtime/tasks.h"

#include <stdexcept>

namespace chordwatch {
namespace {

const char *const kEventChannel = "chordwatch/events";

// Holds the channel's listen for as long as the application holds the stream.
class ChannelListen : public HotkeyEventListen {
public:
  void start(engine::EventChannel &channel) {
    engine::EventCallbacks callbacks;
    // The subscription is a member: no callback runs after it is destroyed.
    engine::Stream<HotkeyEvent> *stream = &events;
    callbacks.onEvent = [stream](const engine::Value &event) {
      try {
        stream->publish(HotkeyEvent::fromMap(event));
      } catch (...) {
        runtime::reportUncaughtError(std::current_exception(), "the hotkey event stream");
      }
    };
    callbacks.onError = [](const engine::ErrorReply &error) {
      runtime::reportUncaughtError(
          std::make_exception_ptr(std::runtime_error("chordwatch/events: " + error.code)),
          "the hotkey event stream");
    };
    subscription_ = channel.listen(engine::Value(), std::move(callbacks));
  }

private:
  std::unique_ptr<engine::EventSubscription> subscription_;
};

} // namespace

MethodChannelChordwatch::MethodChannelChordwatch(engine::BinaryMessenger &messenger)
    : channel_(kEventChannel, messenger) {}

std::unique_ptr<HotkeyEventListen> MethodChannelChordwatch::streamHotkeyEvents() {
  auto listen = std::make_unique<ChannelListen>();
  listen->start(channel_);
  return listen;
}

} // namespace chordwatch
