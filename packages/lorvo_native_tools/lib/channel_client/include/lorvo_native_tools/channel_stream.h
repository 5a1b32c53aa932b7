#pragma once

#include "engine/event_channel.h"
#include "engine/stream.h"

#include <memory>

namespace lorvo_native_tools {

// One listen on an event channel of the host, its events pushed as parsed values on
// `values()`. Destroying it cancels the listen; its stream then receives nothing more. An event
// that does not parse and an error event of the host go to the program's handler of uncaught
// errors, and the stream goes on. Main thread only; not movable (hold it by pointer).
template <typename T> class ChannelStream {
public:
  ChannelStream() = default;
  ChannelStream(const ChannelStream &) = delete;
  ChannelStream &operator=(const ChannelStream &) = delete;

  engine::Stream<T> &values() { return values_; }

  // Set once by the channel client that made the stream.
  void attach(std::unique_ptr<engine::EventSubscription> subscription) {
    subscription_ = std::move(subscription);
  }

private:
  engine::Stream<T> values_;
  // Declared last: cancelled first, before the stream it feeds goes.
  std::unique_ptr<engine::EventSubscription> subscription_;
};

} // namespace lorvo_native_tools
