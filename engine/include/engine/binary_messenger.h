#pragma once

#include "engine/value.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Answers one incoming message exactly once; later calls are ignored. A reply that is dropped
// without being used answers with an empty reply.
using BinaryReply = std::function<void(const Bytes &reply)>;
using BinaryMessageHandler = std::function<void(const Bytes &message, BinaryReply reply)>;

// One end of the engine's message bus. The engine has two ends, the application side and the
// host side; a message sent on one end reaches the handler that the other end set for the
// channel. Every message and every reply is delivered on the main thread through the event loop,
// never inside the call that sent it. A message for a channel without a handler gets an empty
// reply (not implemented).
class BinaryMessenger {
public:
  virtual ~BinaryMessenger() = default;

  // `onReply` may be empty when the sender does not want the answer. Safe from any thread; the
  // message and its reply are still delivered on the main thread. When the engine is destroyed,
  // undelivered messages and replies are dropped: `onReply` is then destroyed without a call.
  virtual void send(const std::string &channel, Bytes message,
                    std::function<void(const Bytes &reply)> onReply = {}) = 0;
  // An empty handler removes the channel's handler. Called on the main thread.
  virtual void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) = 0;
};

} // namespace engine
