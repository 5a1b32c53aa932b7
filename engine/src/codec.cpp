// Wire format. Every value starts with a one-byte tag:
//   0 null, 1 false, 2 true,
//   3 int (8 bytes, little endian two's complement), 4 double (8 bytes, little endian IEEE 754),
//   5 string (size, then UTF-8), 6 bytes (size, then the bytes),
//   7 list (count, then the items), 8 map (count, then key and value of each entry in order).
// Sizes and counts are unsigned LEB128 in their shortest form. A method call is the method name
// as a string value followed by the arguments value. A reply is empty (not implemented), or
// 0x00 and the result value (success), or 0x01, the code string, the message (string or null)
// and the details value (error).
//
// The decoder accepts exactly what the encoder writes: no overlong sizes, no invalid UTF-8, no
// duplicate map keys, no trailing bytes. So every accepted input re-encodes to the same bytes.
// Decoding takes time linear in the input, and what a declared count reserves is bounded by the
// bytes left, so a hostile message can neither stall the main thread nor make it allocate far
// more than its own size.
#include "engine/codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace engine::codec {
namespace {

enum Tag : std::uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kInt = 3,
  kDouble = 4,
  kString = 5,
  kBytes = 6,
  kList = 7,
  kMap = 8,
};

constexpr std::uint8_t kReplySuccess = 0;
constexpr std::uint8_t kReplyError = 1;

// Checks UTF-8 as the Unicode standard defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isValidUtf8(const std::uint8_t *data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = data[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) {
        low = 0xA0;
      } else if (lead == 0xED) {
        high = 0x9F;
      }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) {
        low = 0x90;
      } else if (lead == 0xF4) {
        high = 0x8F;
      }
    } else {
      return false;
    }
    if (size - i < length) {
      return false;
    }
    if (data[i + 1] < low || data[i + 1] > high) {
      return false;
    }
    for (std::size_t k = 2; k < length; ++k) {
      if (data[i + k] < 0x80 || data[i + k] > 0xBF) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

class Writer {
public:
  explicit Writer(Bytes &out) : out_(out) {}

  void byte(std::uint8_t b) { out_.push_back(b); }

  void size(std::uint64_t n) {
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n != 0) {
        b |= 0x80;
      }
      out_.push_back(b);
    } while (n != 0);
  }

  void fixed64(std::uint64_t bits) {
    for (int i = 0; i < 8; ++i) {
      out_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
  }

  void string(const std::string &text) {
    if (!isValidUtf8(reinterpret_cast<const std::uint8_t *>(text.data()), text.size())) {
      throw CodecError("cannot encode a string that is not valid UTF-8");
    }
    byte(kString);
    size(text.size());
    out_.insert(out_.end(), text.begin(), text.end());
  }

  void value(const Value &v, int depth) {
    switch (v.type()) {
    case Value::Type::Null:
      byte(kNull);
      return;
    case Value::Type::Bool:
      byte(v.asBool() ? kTrue : kFalse);
      return;
    case Value::Type::Int:
      byte(kInt);
      fixed64(static_cast<std::uint64_t>(v.asInt()));
      return;
    case Value::Type::Double:
      byte(kDouble);
      fixed64(std::bit_cast<std::uint64_t>(v.asDouble()));
      return;
    case Value::Type::String:
      string(v.asString());
      return;
    case Value::Type::Bytes:
      byte(kBytes);
      size(v.asBytes().size());
      out_.insert(out_.end(), v.asBytes().begin(), v.asBytes().end());
      return;
    case Value::Type::List:
      enterContainer(depth);
      byte(kList);
      size(v.asList().size());
      for (const Value &item : v.asList()) {
        value(item, depth + 1);
      }
      return;
    case Value::Type::Map:
      enterContainer(depth);
      byte(kMap);
      size(v.asMap().size());
      for (const auto &[key, item] : v.asMap()) {
        value(key, depth + 1);
        value(item, depth + 1);
      }
      return;
    }
  }

private:
  // `depth` counts the containers around the one being entered.
  static void enterContainer(int depth) {
    if (depth >= kMaxNestingDepth) {
      throw CodecError("cannot encode a value nested deeper than " +
                       std::to_string(kMaxNestingDepth) + " levels");
    }
  }

  Bytes &out_;
};

class Reader {
public:
  Reader(const Bytes &bytes, std::size_t offset = 0)
      : bytes_(bytes), pos_(offset), reservableBytes_(bytes.size()) {}

  bool atEnd() const { return pos_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  void expectEnd() const {
    if (!atEnd()) {
      fail("trailing bytes after the message");
    }
  }

  std::uint8_t byte() {
    if (atEnd()) {
      fail("truncated input");
    }
    return bytes_[pos_++];
  }

  std::uint64_t size() {
    std::uint64_t result = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      if (shift == 63 && b > 1) {
        fail("size does not fit in 64 bits");
      }
      result |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) {
        if (b == 0 && shift != 0) {
          fail("size is not in its shortest form");
        }
        return result;
      }
    }
  }

  // A size that must be covered by the bytes still left, each element taking at least
  // `minBytesPerElement`; checked before anything is allocated.
  std::size_t boundedSize(std::size_t minBytesPerElement) {
    const std::uint64_t n = size();
    if (n > remaining() / minBytesPerElement) {
      fail("length past the end of the input");
    }
    return static_cast<std::size_t>(n);
  }

  std::uint64_t fixed64() {
    if (remaining() < 8) {
      fail("truncated input");
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      bits |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
    }
    pos_ += 8;
    return bits;
  }

  std::string stringBody() {
    const std::size_t n = boundedSize(1);
    const std::uint8_t *start = bytes_.data() + pos_;
    if (!isValidUtf8(start, n)) {
      fail("string is not valid UTF-8");
    }
    pos_ += n;
    return std::string(reinterpret_cast<const char *>(start), n);
  }

  std::string string(const char *what) {
    if (byte() != kString) {
      fail(std::string(what) + " is not a string");
    }
    return stringBody();
  }

  // `depth` counts the containers around the value being read.
  Value value(int depth) {
    const std::uint8_t tag = byte();
    switch (tag) {
    case kNull:
      return Value();
    case kFalse:
      return Value(false);
    case kTrue:
      return Value(true);
    case kInt:
      return Value(static_cast<std::int64_t>(fixed64()));
    case kDouble:
      return Value(std::bit_cast<double>(fixed64()));
    case kString:
      return Value(stringBody());
    case kBytes: {
      const std::size_t n = boundedSize(1);
      Bytes data(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
      pos_ += n;
      return Value(std::move(data));
    }
    case kList: {
      enterContainer(depth);
      const std::size_t n = boundedSize(1);
      ValueList items;
      // An item takes one byte on the wire but a whole Value in memory. Declared counts together
      // reserve no more memory than the input's size; a list that really is longer grows as its
      // items are read.
      const std::size_t reserved = std::min(n, reservableBytes_ / sizeof(Value));
      reservableBytes_ -= reserved * sizeof(Value);
      items.reserve(reserved);
      for (std::size_t i = 0; i < n; ++i) {
        items.push_back(value(depth + 1));
      }
      return Value(std::move(items));
    }
    case kMap: {
      enterContainer(depth);
      const std::size_t n = boundedSize(2);
      ValueMap map;
      // Every accepted value has exactly one encoding, so two keys are equal exactly when their
      // bytes are: duplicates are found by hashing the keys' bytes, in linear time.
      std::unordered_set<std::string_view> keys;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t keyStart = pos_;
        Value key = value(depth + 1);
        const std::string_view keyBytes(reinterpret_cast<const char *>(bytes_.data()) + keyStart,
                                        pos_ - keyStart);
        if (!keys.insert(keyBytes).second) {
          fail("duplicate map key " + key.debugString());
        }
        map.appendNewKey(std::move(key), value(depth + 1));
      }
      return Value(std::move(map));
    }
    default:
      fail("unknown value tag " + std::to_string(tag));
    }
  }

  [[noreturn]] void fail(const std::string &reason) const {
    throw CodecError(reason + " (at byte " + std::to_string(pos_) + " of " +
                     std::to_string(bytes_.size()) + ")");
  }

private:
  void enterContainer(int depth) const {
    if (depth >= kMaxNestingDepth) {
      fail("values nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    }
  }

  const Bytes &bytes_;
  std::size_t pos_;
  // What the declared counts of lists may still reserve, in bytes of memory.
  std::size_t reservableBytes_;
};

} // namespace

Bytes encodeValue(const Value &value) {
  Bytes out;
  Writer(out).value(value, 0);
  return out;
}

Value decodeValue(const Bytes &bytes) {
  Reader reader(bytes);
  Value value = reader.value(0);
  reader.expectEnd();
  return value;
}

Bytes encodeMethodCall(const MethodCall &call) {
  Bytes out;
  Writer writer(out);
  writer.string(call.method);
  writer.value(call.arguments, 0);
  return out;
}

MethodCall decodeMethodCall(const Bytes &bytes) {
  Reader reader(bytes);
  MethodCall call;
  call.method = reader.string("method name");
  call.arguments = reader.value(0);
  reader.expectEnd();
  return call;
}

Bytes encodeSuccess(const Value &result) {
  Bytes out;
  Writer writer(out);
  writer.byte(kReplySuccess);
  writer.value(result, 0);
  return out;
}

Bytes encodeError(const ErrorReply &error) {
  Bytes out;
  Writer writer(out);
  writer.byte(kReplyError);
  writer.string(error.code);
  if (error.message) {
    writer.string(*error.message);
  } else {
    writer.byte(kNull);
  }
  writer.value(error.details, 0);
  return out;
}

MethodReply decodeReply(const Bytes &bytes) {
  MethodReply reply;
  if (bytes.empty()) {
    reply.kind = MethodReply::Kind::NotImplemented;
    return reply;
  }
  Reader reader(bytes);
  const std::uint8_t envelope = reader.byte();
  if (envelope == kReplySuccess) {
    reply.kind = MethodReply::Kind::Success;
    reply.value = reader.value(0);
  } else if (envelope == kReplyError) {
    reply.kind = MethodReply::Kind::Error;
    reply.error.code = reader.string("error code");
    const std::uint8_t messageTag = reader.byte();
    if (messageTag == kString) {
      reply.error.message = reader.stringBody();
    } else if (messageTag != kNull) {
      reader.fail("error message is neither a string nor null");
    }
    reply.error.details = reader.value(0);
  } else {
    reader.fail("unknown reply envelope " + std::to_string(envelope));
  }
  reader.expectEnd();
  return reply;
}

} // namespace engine::codec
