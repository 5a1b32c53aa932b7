/*
 * Turns method calls into encoded messages over a BinaryMessenger, and encoded replies back into
 * calls and answers. Outgoing calls go through invokeMethod with a callback, or through call, a
 * coroutine that waits on a OneShotResult filled by a ReplyGuard held in the reply callback.
 * Incoming messages reach dispatchCall, which decodes the call and gives the handler a
 * MethodResultImpl. That result and dispatchCall share one CallAnswer, which lets only the first
 * answer through and, once the handler returns, chooses between HANDLER_EXCEPTION, NO_REPLY or
 * waiting for a later answer. Decoding failures become MALFORMED_CALL or MALFORMED_REPLY error
 * replies instead of exceptions.
 */
#include "engine/method_channel.h"

#include "engine/async.h"
#include "engine/engine_logging.h"

#include <QCoreApplication>

#include <atomic>
#include <optional>

namespace engine {
namespace {

const char *const kNoReply = "NO_REPLY";
const char *const kHandlerException = "HANDLER_EXCEPTION";
const char *const kMalformedCall = "MALFORMED_CALL";
const char *const kMalformedReply = "MALFORMED_REPLY";

// Malformed reply bytes become an error reply rather than a CodecError, so reply callbacks and
// awaiting coroutines never see a codec exception.
MethodReply decodeReplySafely(const Bytes &bytes) {
  try {
    return codec::decodeReply(bytes);
  } catch (const CodecError &error) {
    MethodReply reply;
    reply.kind = MethodReply::Kind::Error;
    reply.error = ErrorReply{kMalformedReply, std::string(error.what()), Value()};
    return reply;
  }
}

// The one answer of an incoming call, shared by the MethodResult and the dispatching code.
class CallAnswer {
public:
  CallAnswer(BinaryReply reply, std::string channel, std::string method)
      : reply_(std::move(reply)), channel_(std::move(channel)), method_(std::move(method)) {}

  bool answered() const { return answered_.load(); }

  // Values are never logged: they may carry user data.
  void answer(const Bytes &encoded) {
    // exchange sets the flag and returns its old value in one step, so when two answers race from
    // different threads, exactly one gets through.
    if (answered_.exchange(true)) {
      qCWarning(lcEngine,
                "MethodChannel \"%s\": method \"%s\" was answered more than once; the later "
                "answer is ignored",
                channel_.c_str(), method_.c_str());
      return;
    }
    reply_(encoded);
    // Dropping the callback after the single answer releases whatever it captured.
    reply_ = nullptr;
  }

  // While the handler runs, a result dropped unanswered waits for the handler's outcome: a
  // handler that throws answers HANDLER_EXCEPTION rather than NO_REPLY.
  std::atomic<bool> dispatching{true};
  std::atomic<bool> droppedUnanswered{false};

private:
  BinaryReply reply_;
  std::string channel_;
  std::string method_;
  std::atomic<bool> answered_{false};
};

Bytes noReplyError() {
  return codec::encodeError(
      ErrorReply{kNoReply, std::string("The call handler finished without an answer"), Value()});
}

class MethodResultImpl : public MethodResult {
public:
  explicit MethodResultImpl(std::shared_ptr<CallAnswer> answer) : answer_(std::move(answer)) {}
  ~MethodResultImpl() override {
    if (answer_->answered()) {
      return;
    }
    // While dispatchCall is still inside the handler, it alone decides the answer once the handler
    // returns; after that point a dropped result sends NO_REPLY itself.
    if (answer_->dispatching.load()) {
      answer_->droppedUnanswered = true;
    } else {
      answer_->answer(noReplyError());
    }
  }

  void success(const Value &value) override { answer_->answer(codec::encodeSuccess(value)); }
  void error(const std::string &code, const std::string &message, const Value &details) override {
    answer_->answer(codec::encodeError(handlerError(code, message, details)));
  }
  // Answers with empty bytes instead of an encoded success or error.
  void notImplemented() override { answer_->answer(Bytes()); }

private:
  std::shared_ptr<CallAnswer> answer_;
};

void dispatchCall(const MethodCallHandler &handler, const std::string &channel,
                  const Bytes &message, BinaryReply reply) {
  MethodCall call;
  try {
    call = codec::decodeMethodCall(message);
  } catch (const CodecError &error) {
    reply(codec::encodeError(ErrorReply{kMalformedCall, std::string(error.what()), Value()}));
    return;
  }
  // Shared, so a result the handler keeps past its return can still answer through the same state.
  auto answer = std::make_shared<CallAnswer>(std::move(reply), channel, call.method);
  std::optional<std::string> failure;
  try {
    handler(call, std::make_unique<MethodResultImpl>(answer));
  } catch (const std::exception &error) {
    failure = error.what();
  } catch (...) {
    failure = "unknown exception";
  }
  // Cleared before the checks below, so a result destroyed from here on sends NO_REPLY itself
  // instead of only setting the mark.
  answer->dispatching = false;
  if (answer->answered()) {
    return;
  }
  // With no exception and a result the handler still holds unanswered, an answer may come later,
  // so nothing is sent here.
  if (failure) {
    answer->answer(codec::encodeError(ErrorReply{kHandlerException, failure, Value()}));
  } else if (answer->droppedUnanswered) {
    answer->answer(noReplyError());
  }
}

// The state of one call awaited by `MethodChannel::call`.
// Lives inside the reply callback. If the engine drops the callback without calling it (the
// engine stopped), the waiting coroutine still ends, with NO_REPLY, on a later turn of the
// event loop rather than inside the engine's teardown.
class ReplyGuard {
public:
  explicit ReplyGuard(OneShotResult<MethodReply> result) : result_(std::move(result)) {}
  ~ReplyGuard() {
    if (delivered_) {
      return;
    }
    MethodReply reply;
    reply.kind = MethodReply::Kind::Error;
    reply.error = ErrorReply{
        kNoReply, std::string("The engine stopped before the call was answered"), Value()};
    result_.complete(std::move(reply));
  }
  ReplyGuard(const ReplyGuard &) = delete;
  ReplyGuard &operator=(const ReplyGuard &) = delete;

  void deliver(const Bytes &bytes) {
    delivered_ = true;
    result_.complete(decodeReplySafely(bytes));
  }

private:
  OneShotResult<MethodReply> result_;
  bool delivered_ = false;
};

std::string describe(const ErrorReply &error) {
  // For code "E" and message "x" this gives "E: x"; without a message it gives just "E".
  return error.message ? error.code + ": " + *error.message : error.code;
}

} // namespace

PlatformException::PlatformException(ErrorReply error)
    : std::runtime_error(describe(error)), error_(std::move(error)) {}

MissingPluginException::MissingPluginException(const std::string &channel,
                                               const std::string &method)
    : std::runtime_error("No implementation found for method \"" + method + "\" on channel \"" +
                         channel + "\"") {}

MethodChannel::MethodChannel(std::string name, BinaryMessenger &messenger)
    : name_(std::move(name)), messenger_(messenger) {}

MethodChannel::~MethodChannel() {
  // Only a handler this channel installed is removed, so a channel that never set one leaves alone
  // any handler another channel registered under the same name.
  if (hasHandler_) {
    messenger_.setMessageHandler(name_, nullptr);
  }
}

void MethodChannel::invokeMethod(const std::string &method, const Value &arguments,
                                 std::function<void(const MethodReply &)> onReply) {
  Bytes message = codec::encodeMethodCall(MethodCall{method, arguments});
  if (!onReply) {
    messenger_.send(name_, std::move(message));
    return;
  }
  messenger_.send(name_, std::move(message), [onReply = std::move(onReply)](const Bytes &reply) {
    onReply(decodeReplySafely(reply));
  });
}

QCoro::Task<Value> MethodChannel::call(const std::string &method, const Value &arguments) {
  // Everything the call needs after its reply is copied here: the channel may be gone by then.
  const std::string channel = name_;
  const std::string methodName = method;
  OneShotResult<MethodReply> result;
  // The guard lives as long as the messenger keeps the callback. If the callback is destroyed
  // without being called, the guard's destructor completes the result with NO_REPLY, so the
  // coroutine below still resumes.
  auto guard = std::make_shared<ReplyGuard>(result);
  messenger_.send(channel, codec::encodeMethodCall(MethodCall{methodName, arguments}),
                  [guard = std::move(guard)](const Bytes &reply) { guard->deliver(reply); });

  QCoro::Task<MethodReply> waiting = result.wait();
  MethodReply reply = co_await std::move(waiting);
  switch (reply.kind) {
  case MethodReply::Kind::Success:
    co_return std::move(reply.value);
  case MethodReply::Kind::Error:
    throw PlatformException(std::move(reply.error));
  // NotImplemented leaves the switch and ends in MissingPluginException, which names the copied
  // channel and method.
  case MethodReply::Kind::NotImplemented:
    break;
  }
  throw MissingPluginException(channel, methodName);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  // An empty handler unregisters the name rather than installing a handler that could not run.
  if (!handler) {
    messenger_.setMessageHandler(name_, nullptr);
    hasHandler_ = false;
    return;
  }
  // The messenger's handler holds its own copies, never `this`: it may run after a handler
  // replaced or removed itself.
  messenger_.setMessageHandler(name_, [handler = std::move(handler),
                                       channel = name_](const Bytes &message, BinaryReply reply) {
    // Each incoming message gets its own CallAnswer inside dispatchCall.
    dispatchCall(handler, channel, message, std::move(reply));
  });
  hasHandler_ = true;
}

} // namespace engine
