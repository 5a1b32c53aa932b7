// What a hostile message can make the decoder allocate. This test program replaces the global
// allocation functions to record the largest single request made while a decode runs, so it
// is a program of its own.
#include "engine/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool recording = false;
std::atomic<std::size_t> largestRequest{0};

void *allocate(std::size_t size, std::size_t alignment) {
  if (recording) {
    std::size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
  }
  const std::size_t request = size == 0 ? 1 : size;
  void *memory = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    memory = std::malloc(request);
  } else if (posix_memalign(&memory, alignment, request) != 0) {
    memory = nullptr;
  }
  return memory;
}

void *allocateOrThrow(std::size_t size, std::size_t alignment) {
  void *memory = allocate(size, alignment);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

// The largest single allocation that `fn` makes on this thread.
template <typename Fn> std::size_t largestAllocationOf(Fn fn) {
  largestRequest = 0;
  recording = true;
  try {
    fn();
  } catch (...) {
    recording = false;
    throw;
  }
  recording = false;
  return largestRequest.load();
}

} // namespace

void *operator new(std::size_t size) {
  return allocateOrThrow(size, alignof(std::max_align_t));
}
void *operator new[](std::size_t size) {
  return allocateOrThrow(size, alignof(std::max_align_t));
}
void *operator new(std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return allocate(size, alignof(std::max_align_t));
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return allocate(size, alignof(std::max_align_t));
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t &) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void *memory) noexcept {
  std::free(memory);
}
void operator delete[](void *memory) noexcept {
  std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept {
  std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept {
  std::free(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
  std::free(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
  std::free(memory);
}

namespace {

using engine::Bytes;
using engine::CodecError;
namespace codec = engine::codec;

void appendSize(Bytes &out, std::uint64_t n) {
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    out.push_back(n != 0 ? (b | 0x80) : b);
  } while (n != 0);
}

// A list that declares as many items as it has bytes left, each item a further such list,
// `levels` deep, ending in one byte string that fills the rest of the input. Each count passes
// the "fits in the bytes left" check, yet the input holds one item per level.
Bytes listsDeclaringEveryByteAnItem(std::size_t totalSize, int levels) {
  Bytes out;
  for (int level = 0; level < levels; ++level) {
    out.push_back(7);
    appendSize(out, totalSize - out.size() - 4);
  }
  out.push_back(6);
  const std::size_t stringSize = totalSize - out.size() - 4;
  appendSize(out, stringSize);
  out.resize(out.size() + stringSize, 0xAB);
  return out;
}

TEST(CodecAllocation, DeclaredListCountsReserveNoMoreThanTheInputHolds) {
  constexpr std::size_t kInputSize = 1 << 20;
  const struct {
    const char *name;
    int levels;
  } cases[] = {{"one list", 1}, {"lists nested eight deep", 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = listsDeclaringEveryByteAnItem(kInputSize, c.levels);
    ASSERT_LE(input.size(), kInputSize);
    const std::size_t largest =
        largestAllocationOf([&] { EXPECT_THROW(codec::decodeValue(input), CodecError); });
    // The byte string itself is the one allocation that may come near the input's size.
    EXPECT_LE(largest, input.size());
  }
}

} // namespace
