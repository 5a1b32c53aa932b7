#pragma once

#include "engine/binary_messenger.h"
#include "engine/codec.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

// The answer handed to a method-call handler. Exactly one of the three calls takes effect; a
// second one is ignored (and logged). A result destroyed without an answer replies with the
// error "NO_REPLY", so that no caller waits forever.
class MethodResult {
public:
  virtual ~MethodResult() = default;
  virtual void success(const Value &value = Value()) = 0;
  virtual void error(const std::string &code, const std::string &message = {},
                     const Value &details = Value()) = 0;
  virtual void notImplemented() = 0;
};

using MethodCallHandler =
    std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;

// The error a peer answered with.
class PlatformException : public std::runtime_error {
public:
  explicit PlatformException(ErrorReply error);
  const std::string &code() const { return error_.code; }
  const std::optional<std::string> &message() const { return error_.message; }
  const Value &details() const { return error_.details; }

private:
  ErrorReply error_;
};

// The peer has no handler for the channel or does not serve the method.
class MissingPluginException : public std::runtime_error {
public:
  MissingPluginException(const std::string &channel, const std::string &method);
};

// A named channel of method calls, usable from both ends of the engine.
class MethodChannel {
public:
  MethodChannel(std::string name, BinaryMessenger &messenger);
  ~MethodChannel();
  MethodChannel(const MethodChannel &) = delete;
  MethodChannel &operator=(const MethodChannel &) = delete;

  const std::string &name() const { return name_; }

  // Calls `method` on the peer; the reply is decoded and handed to `onReply` on the main thread.
  // A reply that cannot be decoded arrives as the error "MALFORMED_REPLY". If the engine stops
  // first, `onReply` is dropped without a call. Throws CodecError if `arguments` cannot be
  // encoded.
  void invokeMethod(const std::string &method, const Value &arguments,
                    std::function<void(const MethodReply &)> onReply = {});

  // The same as a task: returns the success value, throws PlatformException on an error reply
  // and MissingPluginException on not implemented. If the engine stops before the answer, the
  // task ends with the error "NO_REPLY" on a later turn of the event loop. The channel object
  // may be destroyed while the task waits.
  QCoro::Task<Value> call(const std::string &method, const Value &arguments = Value());

  // Serves incoming calls; an empty handler removes it, and so does destroying the channel. A
  // call whose handler throws gets the error reply "HANDLER_EXCEPTION" with the exception's
  // text; a call that cannot be decoded gets "MALFORMED_CALL". Called on the main thread.
  void setMethodCallHandler(MethodCallHandler handler);

private:
  std::string name_;
  BinaryMessenger &messenger_;
  bool hasHandler_ = false;
};

} // namespace engine
