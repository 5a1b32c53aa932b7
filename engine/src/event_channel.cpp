// Wire protocol of an event channel named N:
//   - The application side opens a listen with the method call "listen" on N, arguments
//     {"id": <int>, "arguments": <listen arguments>}. The id is unique in the process. The
//     reply is success (the listen runs), an error (the stream handler refused it) or not
//     implemented (no stream handler on N).
//   - The host side sends the events of that listen as messages on the channel "N#<id>": a
//     success envelope carries an event, an error envelope an error event, and an empty message
//     ends the stream.
//   - The application side ends a listen with the method call "cancel" on N, arguments
//     {"id": <int>}. The host keeps each listen's arguments and sink and hands both to
//     onCancel, so the handler knows which of its listens ends.
// So several listens on one channel each have their own sink and receive only their own events.
#include "engine/event_channel.h"

#include "engine/engine_logging.h"
#include "engine/method_channel.h"

#include <atomic>
#include <map>

namespace engine {
namespace {

const char *const kListen = "listen";
const char *const kCancel = "cancel";
const char *const kId = "id";
const char *const kArguments = "arguments";

std::string listenChannelName(const std::string &channel, std::int64_t id) {
  return channel + "#" + std::to_string(id);
}

std::int64_t nextListenId() {
  static std::atomic<std::int64_t> counter{0};
  return ++counter;
}

class ListenSink;

// Host side: the listens being served, by id. Sinks refer to it weakly.
struct HostSide {
  BinaryMessenger *messenger = nullptr;
  std::string name;
  std::shared_ptr<StreamHandler> handler;
  // Carries "listen" and "cancel"; present while a stream handler is set.
  std::unique_ptr<MethodChannel> methods;
  struct Listen {
    Value arguments;
    std::shared_ptr<ListenSink> sink;
  };
  std::map<std::int64_t, Listen> listens;

  void endAll();
};

class ListenSink : public EventSink {
public:
  ListenSink(std::weak_ptr<HostSide> channel, std::int64_t id, std::string eventChannel)
      : channel_(std::move(channel)), id_(id), eventChannel_(std::move(eventChannel)) {}

  void success(const Value &event) override { send(codec::encodeSuccess(event)); }
  void error(const std::string &code, const std::string &message, const Value &details) override {
    send(codec::encodeError(handlerError(code, message, details)));
  }
  void endOfStream() override {
    if (!active_.exchange(false)) {
      return;
    }
    if (auto channel = channel_.lock(); channel && channel->messenger != nullptr) {
      channel->messenger->send(eventChannel_, Bytes());
      channel->listens.erase(id_); // may destroy this sink; nothing below touches it
    }
  }
  bool active() const override { return active_.load(); }

  void deactivate() { active_ = false; }

private:
  void send(Bytes message) {
    if (!active_.load()) {
      return;
    }
    if (auto channel = channel_.lock(); channel && channel->messenger != nullptr) {
      channel->messenger->send(eventChannel_, std::move(message));
    }
  }

  std::weak_ptr<HostSide> channel_;
  std::int64_t id_;
  std::string eventChannel_;
  std::atomic<bool> active_{true};
};

void HostSide::endAll() {
  for (auto &[id, listen] : listens) {
    listen.sink->deactivate();
  }
  listens.clear();
}

// Application side: one listen. The subscription and the messenger's handler share it; once
// it is inactive no callback runs again.
struct ListenState {
  BinaryMessenger *messenger = nullptr;
  std::string channel;
  std::string eventChannel;
  std::int64_t id = 0;
  EventCallbacks callbacks;
  bool active = true;

  // Stops the listen on this side: no further callback, no further message is taken.
  void finish() {
    if (!active) {
      return;
    }
    active = false;
    messenger->setMessageHandler(eventChannel, nullptr);
    callbacks = EventCallbacks();
  }
};

class Subscription : public EventSubscription {
public:
  explicit Subscription(std::shared_ptr<ListenState> state) : state_(std::move(state)) {}
  ~Subscription() override { cancel(); }

  void cancel() override {
    if (!state_->active) {
      return;
    }
    state_->finish();
    ValueMap arguments{{kId, state_->id}};
    state_->messenger->send(state_->channel,
                            codec::encodeMethodCall(MethodCall{kCancel, Value(arguments)}));
  }

private:
  std::shared_ptr<ListenState> state_;
};

void deliverEvent(const std::shared_ptr<ListenState> &state, const Bytes &message) {
  if (!state->active) {
    return;
  }
  MethodReply event;
  try {
    event = codec::decodeReply(message);
  } catch (const CodecError &error) {
    qCWarning(lcEngine, "EventChannel \"%s\": dropped a malformed event: %s",
              state->channel.c_str(), error.what());
    return;
  }
  // Copies: a callback may destroy the subscription, which clears the callbacks.
  switch (event.kind) {
  case MethodReply::Kind::Success:
    if (auto onEvent = state->callbacks.onEvent) {
      onEvent(event.value);
    }
    return;
  case MethodReply::Kind::Error:
    if (auto onError = state->callbacks.onError) {
      onError(event.error);
    }
    return;
  case MethodReply::Kind::NotImplemented: {
    auto onDone = state->callbacks.onDone;
    state->finish();
    if (onDone) {
      onDone();
    }
    return;
  }
  }
}

void handleListenReply(const std::weak_ptr<ListenState> &weak, const Bytes &bytes) {
  auto state = weak.lock();
  if (!state || !state->active) {
    return;
  }
  MethodReply reply;
  try {
    reply = codec::decodeReply(bytes);
  } catch (const CodecError &error) {
    reply.kind = MethodReply::Kind::Error;
    reply.error = ErrorReply{"MALFORMED_REPLY", std::string(error.what()), Value()};
  }
  if (reply.kind == MethodReply::Kind::Success) {
    return;
  }
  if (reply.kind == MethodReply::Kind::NotImplemented) {
    reply.error = ErrorReply{"NOT_IMPLEMENTED",
                             "No stream handler on channel \"" + state->channel + "\"", Value()};
  }
  auto onError = state->callbacks.onError;
  state->finish();
  if (onError) {
    onError(reply.error);
  }
}

std::optional<std::int64_t> listenId(const Value &arguments) {
  const ValueMap *map = arguments.ifMap();
  if (map == nullptr) {
    return std::nullopt;
  }
  const Value *id = map->find(std::string(kId));
  if (id == nullptr || !id->isInt()) {
    return std::nullopt;
  }
  return id->asInt();
}

void answerWith(MethodResult &result, const std::optional<ErrorReply> &error) {
  if (error) {
    result.error(error->code, error->message.value_or(std::string()), error->details);
  } else {
    result.success();
  }
}

} // namespace

struct EventChannel::State : HostSide {};

EventChannel::EventChannel(std::string name, BinaryMessenger &messenger)
    : name_(std::move(name)), messenger_(messenger), state_(std::make_shared<State>()) {
  state_->messenger = &messenger_;
  state_->name = name_;
}

EventChannel::~EventChannel() {
  state_->methods.reset();
  state_->endAll();
  state_->handler = nullptr;
  state_->messenger = nullptr;
}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) {
  // Listens of the previous handler end with it.
  state_->endAll();
  state_->handler = std::move(handler);
  if (!state_->handler) {
    state_->methods.reset();
    return;
  }
  if (!state_->methods) {
    state_->methods = std::make_unique<MethodChannel>(name_, messenger_);
  }
  std::weak_ptr<HostSide> weak = state_;
  state_->methods->setMethodCallHandler(
      [weak](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        auto state = weak.lock();
        if (!state || !state->handler) {
          result->notImplemented();
          return;
        }
        const std::optional<std::int64_t> id = listenId(call.arguments);
        if (!id || (call.method != kListen && call.method != kCancel)) {
          result->notImplemented();
          return;
        }
        // The handler may be replaced while it runs; keep this one alive until it returns.
        std::shared_ptr<StreamHandler> handler = state->handler;
        if (call.method == kListen) {
          const Value *arguments = call.arguments.asMap().find(std::string(kArguments));
          Value listenArguments = arguments != nullptr ? *arguments : Value();
          if (auto previous = state->listens.find(*id); previous != state->listens.end()) {
            previous->second.sink->deactivate();
            state->listens.erase(previous);
          }
          auto sink = std::make_shared<ListenSink>(weak, *id, listenChannelName(state->name, *id));
          state->listens[*id] = HostSide::Listen{listenArguments, sink};
          std::optional<ErrorReply> refused = handler->onListen(listenArguments, sink);
          if (refused) {
            sink->deactivate();
            if (auto it = state->listens.find(*id);
                it != state->listens.end() && it->second.sink == sink) {
              state->listens.erase(it);
            }
          }
          answerWith(*result, refused);
          return;
        }
        auto listen = state->listens.find(*id);
        if (listen == state->listens.end()) {
          result->success(); // already ended by the host; nothing to cancel
          return;
        }
        Value listenArguments = listen->second.arguments;
        std::shared_ptr<EventSink> endedSink = listen->second.sink;
        listen->second.sink->deactivate();
        state->listens.erase(listen);
        answerWith(*result, handler->onCancel(listenArguments, endedSink));
      });
}

std::unique_ptr<EventSubscription> EventChannel::listen(const Value &arguments,
                                                        EventCallbacks callbacks) {
  auto state = std::make_shared<ListenState>();
  state->messenger = &messenger_;
  state->channel = name_;
  state->id = nextListenId();
  state->eventChannel = listenChannelName(name_, state->id);
  state->callbacks = std::move(callbacks);

  // Events may come before the listen's own reply; the handler is in place first.
  std::weak_ptr<ListenState> weak = state;
  messenger_.setMessageHandler(state->eventChannel, [weak](const Bytes &message, BinaryReply) {
    if (auto locked = weak.lock()) {
      deliverEvent(locked, message);
    }
  });
  ValueMap listenArguments{{kId, state->id}, {kArguments, arguments}};
  messenger_.send(name_, codec::encodeMethodCall(MethodCall{kListen, Value(listenArguments)}),
                  [weak](const Bytes &reply) { handleListenReply(weak, reply); });
  return std::make_unique<Subscription>(std::move(state));
}

} // namespace engine
