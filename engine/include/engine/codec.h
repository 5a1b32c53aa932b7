#pragma once

#include "engine/value.h"

#include <optional>
#include <utility>
#include <stdexcept>
#include <string>

namespace engine {

// Raised by every decoder on malformed input (truncated data, an unknown tag, a length past the
// end, nesting deeper than the limit, trailing bytes).
class CodecError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct MethodCall {
  std::string method;
  Value arguments;
};

// An error reply of a method call, or an error event of an event channel.
struct ErrorReply {
  std::string code;
  std::optional<std::string> message;
  Value details;
};

// The error reply of a handler's error answer, where an empty message stands for none.
inline ErrorReply handlerError(std::string code, const std::string &message, Value details) {
  return ErrorReply{std::move(code),
                    message.empty() ? std::nullopt : std::optional<std::string>(message),
                    std::move(details)};
}

// The decoded reply to a method call. `notImplemented` stands for an empty reply: the peer has no
// handler for the channel or does not serve the method.
struct MethodReply {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  Value value;      // Success
  ErrorReply error; // Error
};

// The binary codec of the channels. Values encode with a one-byte tag, sizes as unsigned LEB128,
// numbers little endian, strings as UTF-8. The encoders throw CodecError for what the decoders
// would refuse: a string that is not valid UTF-8, or nesting deeper than kMaxNestingDepth.
namespace codec {

// Lists and maps nest at most this deep (a list inside a list is two levels).
constexpr int kMaxNestingDepth = 64;

Bytes encodeValue(const Value &value);
Value decodeValue(const Bytes &bytes); // throws CodecError

Bytes encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const Bytes &bytes); // throws CodecError

Bytes encodeSuccess(const Value &result);
Bytes encodeError(const ErrorReply &error);
// An empty reply means not implemented.
MethodReply decodeReply(const Bytes &bytes); // throws CodecError

} // namespace codec
} // namespace engine
