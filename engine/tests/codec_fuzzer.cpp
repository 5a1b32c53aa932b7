// libFuzzer entry for the channel decoders (built with LORVO_FUZZ=ON and clang).
#include "decode_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const engine::Bytes input(data, data + size);
  std::string failure;
  engine_test::checkDecoders(input, failure);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
