/*
 * Runs one input through the value, method call and reply decoders and sorts each outcome:
 * CodecError counts as rejected, any other result counts as accepted, and a decoder whose result
 * does not re-encode to the input, or that throws anything other than CodecError, adds a note to
 * the failure text.
 */
#include "decode_check.h"

#include <exception>
#include <functional>

namespace engine_test {
namespace {

using engine::Bytes;
namespace codec = engine::codec;

// NotImplemented re-encodes to empty bytes, matching what decodeReply makes of empty input.
Bytes reencodeReply(const engine::MethodReply &reply) {
  switch (reply.kind) {
  case engine::MethodReply::Kind::Success:
    return codec::encodeSuccess(reply.value);
  case engine::MethodReply::Kind::Error:
    return codec::encodeError(reply.error);
  case engine::MethodReply::Kind::NotImplemented:
    return Bytes();
  }
  return Bytes();
}

void check(const char *decoder, const Bytes &input, const std::function<Bytes()> &roundTrip,
           DecodeOutcome &outcome, std::string &failure) {
  try {
    // A decode that succeeds but re-encodes to other bytes adds a failure note and is still
    // counted as accepted.
    if (roundTrip() != input) {
      failure += std::string(decoder) + " accepted an input that does not re-encode to itself; ";
    }
    ++outcome.accepted;
  } catch (const engine::CodecError &) {
    // CodecError is caught first, so only other exceptions reach the handlers below it.
    ++outcome.rejected;
  } catch (const std::exception &error) {
    failure += std::string(decoder) + " raised a foreign exception: " + error.what() + "; ";
  } catch (...) {
    failure += std::string(decoder) + " raised an unknown exception; ";
  }
}

} // namespace

DecodeOutcome checkDecoders(const Bytes &input, std::string &failure) {
  DecodeOutcome outcome;
  check(
      "decodeValue", input, [&] { return codec::encodeValue(codec::decodeValue(input)); }, outcome,
      failure);
  check(
      "decodeMethodCall", input,
      [&] { return codec::encodeMethodCall(codec::decodeMethodCall(input)); }, outcome, failure);
  check(
      "decodeReply", input, [&] { return reencodeReply(codec::decodeReply(input)); }, outcome,
      failure);
  return outcome;
}

} // namespace engine_test
