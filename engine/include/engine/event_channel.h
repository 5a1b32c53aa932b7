#pragma once

#include "engine/binary_messenger.h"
#include "engine/codec.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// The host side's way to send events of one listen. Events after `endOfStream`, after the
// listen was cancelled, or after the channel is gone are dropped. Used on the main thread.
class EventSink {
public:
  virtual ~EventSink() = default;
  virtual void success(const Value &event) = 0;
  virtual void error(const std::string &code, const std::string &message = {},
                     const Value &details = Value()) = 0;
  virtual void endOfStream() = 0;
  // False once the listen has been cancelled or ended.
  virtual bool active() const = 0;
};

// Serves the listens of an event channel. Each listen gets its own sink; a cancel carries the
// arguments of the listen it ends and that listen's sink (already inactive), so a handler that
// serves several listens ends only the one named. A rebuilt application core listens anew
// before it drops its old subscription, so "cancel" often names a listen older than the
// newest. Returning an error from onListen refuses the listen.
class StreamHandler {
public:
  virtual ~StreamHandler() = default;
  virtual std::optional<ErrorReply> onListen(const Value &arguments,
                                             std::shared_ptr<EventSink> sink) = 0;
  virtual std::optional<ErrorReply> onCancel(const Value &arguments,
                                             const std::shared_ptr<EventSink> &sink) = 0;
};

// The application side's subscription to one listen. Destroying it cancels the listen; no
// callback runs after `cancel` or destruction. It must not outlive the engine.
class EventSubscription {
public:
  virtual ~EventSubscription() = default;
  virtual void cancel() = 0;
};

struct EventCallbacks {
  std::function<void(const Value &event)> onEvent;
  // Also a refused listen, and "NOT_IMPLEMENTED" when the channel has no stream handler.
  std::function<void(const ErrorReply &error)> onError;
  std::function<void()> onDone;
};

// A named channel of event streams. Listen and cancel travel as method calls on the channel;
// each listen's events come on a channel of its own (see event_channel.cpp for the protocol).
class EventChannel {
public:
  EventChannel(std::string name, BinaryMessenger &messenger);
  ~EventChannel();
  EventChannel(const EventChannel &) = delete;
  EventChannel &operator=(const EventChannel &) = delete;

  const std::string &name() const { return name_; }

  // Host side: serves listens. Replaces a previous handler; nullptr removes it.
  void setStreamHandler(std::shared_ptr<StreamHandler> handler);

  // Application side: starts one listen with `arguments`. Callbacks run on the main thread and
  // never after the subscription is destroyed.
  std::unique_ptr<EventSubscription> listen(const Value &arguments, EventCallbacks callbacks);

private:
  struct State;
  std::string name_;
  BinaryMessenger &messenger_;
  std::shared_ptr<State> state_;
};

} // namespace engine
