#pragma once

#include "engine/codec.h"

#include <string>

namespace engine_test {

// What the three decoders made of one input.
struct DecodeOutcome {
  int accepted = 0; // decoders that accepted the input
  int rejected = 0; // decoders that raised CodecError
};

// Runs `input` through decodeValue, decodeMethodCall and decodeReply. Every decoder must either
// raise CodecError or return a result that encodes back to exactly `input`. Anything else
// (another exception, a different re-encoding) is reported through `failure`, which stays empty
// when the input was handled soundly.
DecodeOutcome checkDecoders(const engine::Bytes &input, std::string &failure);

} // namespace engine_test
