// The channel codec: every value keeps its content and its type through a round trip, the wire
// layout is the documented one, and malformed input is refused with CodecError.
#include "value_printer.h"

#include "engine/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using engine::Bytes;
using engine::CodecError;
using engine::ErrorReply;
using engine::MethodCall;
using engine::MethodReply;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
namespace codec = engine::codec;

// Wraps the integer 1 in `depth` one-item lists, so 0 gives a bare 1 and 2 gives [[1]]; with
// kMaxNestingDepth it builds the deepest value the codec must still accept, and one more level is
// what the encoder must refuse.
Value nestedLists(int depth) {
  Value value = Value(1);
  for (int i = 0; i < depth; ++i) {
    value = Value(ValueList{value});
  }
  return value;
}

// Joins the parts in order, so malformed messages can be written as an encoded value with raw tag,
// size or trailing bytes around it.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// A label for SCOPED_TRACE and the value to send through encodeValue and decodeValue.
struct RoundTripCase {
  const char *name;
  Value value;
};

TEST(Codec, ValuesSurviveARoundTripWithTheirTypes) {
  ValueList longList;
  // 300 items make the list count 300, which is above 127 and so takes two LEB128 bytes (0xAC
  // 0x02); alternating ints and their text also mixes element types in one list.
  for (int i = 0; i < 300; ++i) {
    longList.push_back(i % 2 == 0 ? Value(i) : Value(std::to_string(i)));
  }
  // The NaN case passes only if Value's equality counts a NaN equal to itself, and the negative
  // zero case only if it tells -0.0 from 0.0; both are properties the round trip must keep, not
  // just numeric closeness.
  const RoundTripCase cases[] = {
      {"null", Value()},
      {"false", Value(false)},
      {"true", Value(true)},
      {"zero", Value(0)},
      {"negative int", Value(-1)},
      {"smallest int", Value(std::numeric_limits<std::int64_t>::min())},
      {"largest int", Value(std::numeric_limits<std::int64_t>::max())},
      {"double", Value(1.5)},
      {"negative zero", Value(-0.0)},
      {"infinity", Value(-std::numeric_limits<double>::infinity())},
      {"nan", Value(std::numeric_limits<double>::quiet_NaN())},
      {"denormal", Value(std::numeric_limits<double>::denorm_min())},
      {"empty string", Value("")},
      {"umlauts", Value("Grüße aus Köln")},
      {"outside the BMP", Value("\xF0\x9F\x8E\x99 \xF0\x9D\x84\x9E")},
      {"string with NUL", Value(std::string("a\0b", 3))},
      {"long string", Value(std::string(1000, 'x'))},
      {"empty bytes", Value(Bytes{})},
      {"bytes", Value(Bytes{0, 255, 1, 128})},
      {"list of ints", Value(ValueList{0, 255, 1, 128})},
      {"empty list", Value(ValueList{})},
      {"mixed list", Value(ValueList{Value(), true, 2, 2.0, "2", Bytes{2}})},
      {"long list", Value(longList)},
      {"empty map", Value(ValueMap{})},
      {"map with keys of every type", Value(ValueMap{{"z", 1},
                                                     {1, "int key"},
                                                     {1.0, "double key"},
                                                     {"1", "string key"},
                                                     {true, "bool key"},
                                                     {Value(), "null key"},
                                                     {Bytes{1}, "bytes key"},
                                                     {ValueList{1}, "list key"},
                                                     {ValueMap{{"k", 1}}, "map key"}})},
      {"nested containers",
       Value(
           ValueMap{{"devices", ValueList{ValueMap{{"vendorId", 1112}, {"data", Bytes{2, 1}}}}}})},
      {"deepest allowed nesting", nestedLists(codec::kMaxNestingDepth)},
  };
  for (const RoundTripCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The type is compared on its own as well as the value, so a decoder that changed the type
    // while keeping an equal-comparing value would still fail here.
    const Value decoded = codec::decodeValue(codec::encodeValue(c.value));
    EXPECT_EQ(decoded, c.value);
    EXPECT_EQ(decoded.type(), c.value.type());
  }
}

// Each pair must differ as Values, encode to different bytes, and decode back to its own member;
// the map pair shows that two maps with the same entries in another order are different values.
TEST(Codec, ValuesThatLookAlikeStayApart) {
  struct Pair {
    const char *name;
    Value first;
    Value second;
  };
  const Pair pairs[] = {
      {"bytes and a list of ints", Value(Bytes{1, 2, 3}), Value(ValueList{1, 2, 3})},
      {"int and an equal double", Value(1), Value(1.0)},
      {"zero and negative zero", Value(0.0), Value(-0.0)},
      {"int and its text", Value(1), Value("1")},
      {"false and zero", Value(false), Value(0)},
      {"null and the empty string", Value(), Value("")},
      {"maps in a different order", Value(ValueMap{{"a", 1}, {"b", 2}}),
       Value(ValueMap{{"b", 2}, {"a", 1}})},
  };
  for (const Pair &p : pairs) {
    SCOPED_TRACE(p.name);
    EXPECT_NE(p.first, p.second);
    const Bytes first = codec::encodeValue(p.first);
    const Bytes second = codec::encodeValue(p.second);
    EXPECT_NE(first, second);
    EXPECT_EQ(codec::decodeValue(first), p.first);
    EXPECT_EQ(codec::decodeValue(second), p.second);
  }
}

TEST(Codec, MapKeepsInsertionOrderAndKeyTypes) {
  // 2 and 2.0 are separate keys because keys keep their type; find with Value(2) and Value(2.0)
  // must reach different entries, and entries() must come back in the order written, not sorted.
  const ValueMap map{{"b", 1}, {2, "two"}, {2.0, "two point zero"}, {"a", 3}};
  const Value decoded = codec::decodeValue(codec::encodeValue(Value(map)));
  ASSERT_TRUE(decoded.isMap());
  const auto &entries = decoded.asMap().entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].first, Value("b"));
  EXPECT_EQ(entries[1].first, Value(2));
  EXPECT_EQ(entries[2].first, Value(2.0));
  EXPECT_EQ(entries[3].first, Value("a"));
  EXPECT_EQ(*decoded.asMap().find(Value(2)), Value("two"));
  EXPECT_EQ(*decoded.asMap().find(Value(2.0)), Value("two point zero"));
}

// The layout is fixed so that both ends agree on it: one-byte tags, little endian numbers,
// sizes as unsigned LEB128.
TEST(Codec, WireLayout) {
  struct Layout {
    const char *name;
    Value value;
    Bytes bytes;
  };
  // Tags run 0 null, 1 false, 2 true, 3 int, 4 double, 5 string, 6 bytes, 7 list, 8 map; -2 in
  // two's complement is 0xFE then seven 0xFF, and 1.0 as an IEEE 754 double is 0x3FF0000000000000,
  // so its last two bytes are F0 3F; the map entry is count 1, double key 1.0, value tag 1 for
  // false.
  const Layout layouts[] = {
      {"null", Value(), {0}},
      {"false", Value(false), {1}},
      {"true", Value(true), {2}},
      {"int, little endian", Value(std::int64_t{0x0102030405060708}), {3, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"negative int", Value(-2), {3, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"double, little endian", Value(1.0), {4, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"string as UTF-8", Value("\xC3\xA4"), {5, 2, 0xC3, 0xA4}},
      {"bytes", Value(Bytes{9, 8}), {6, 2, 9, 8}},
      {"list", Value(ValueList{true, Value()}), {7, 2, 2, 0}},
      {"map", Value(ValueMap{{1.0, false}}), {8, 1, 4, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1}},
  };
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(codec::encodeValue(l.value), l.bytes);
  }
  // A size of 200 takes two LEB128 bytes: 0xC8 0x01.
  const Bytes encoded = codec::encodeValue(Value(Bytes(200, 7)));
  // One tag byte, two size bytes and the 200 payload bytes; 200 is 0b11001000, whose low seven
  // bits 0x48 with the continuation bit give 0xC8, and the remaining 1 gives 0x01.
  ASSERT_EQ(encoded.size(), 203u);
  EXPECT_EQ(encoded[1], 0xC8);
  EXPECT_EQ(encoded[2], 0x01);
}

TEST(Codec, MethodCallsRoundTrip) {
  // Covers an empty method name and null arguments as well as maps with bytes and non-ASCII text.
  const MethodCall calls[] = {
      {"pasteIntoCursor", Value(ValueMap{{"text", "Hallo \xF0\x9F\x98\x80"}})},
      {"listDevices", Value()},
      {"", Value(ValueList{1, 2.5})},
      {"sendData", Value(ValueMap{{"vendorId", 1112}, {"data", Bytes{2, 0, 1}}})},
  };
  for (const MethodCall &call : calls) {
    SCOPED_TRACE(call.method);
    const MethodCall decoded = codec::decodeMethodCall(codec::encodeMethodCall(call));
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);
  }
}

TEST(Codec, RepliesRoundTrip) {
  const MethodReply success = codec::decodeReply(codec::encodeSuccess(Value(ValueList{1, "x"})));
  EXPECT_EQ(success.kind, MethodReply::Kind::Success);
  EXPECT_EQ(success.value, Value(ValueList{1, "x"}));

  // A missing message (nullopt) and an empty message must stay apart through the round trip, so
  // the envelope has to mark the difference.
  const ErrorReply errors[] = {
      {"BAD_ARGS", std::string("Missing 'text'"), Value()},
      {"NO_MESSAGE", std::nullopt, Value()},
      {"EMPTY_MESSAGE", std::string(), Value()},
      {"WITH_DETAILS", std::string("m"), Value(ValueMap{{"text", 5}})},
  };
  for (const ErrorReply &error : errors) {
    SCOPED_TRACE(error.code);
    const MethodReply decoded = codec::decodeReply(codec::encodeError(error));
    EXPECT_EQ(decoded.kind, MethodReply::Kind::Error);
    EXPECT_EQ(decoded.error.code, error.code);
    EXPECT_EQ(decoded.error.message, error.message);
    EXPECT_EQ(decoded.error.details, error.details);
  }

  // Empty input is the one reply that decodes without an envelope; it means no handler answered,
  // and it is not an error.
  EXPECT_EQ(codec::decodeReply(Bytes()).kind, MethodReply::Kind::NotImplemented);
}

enum class Decoder { Value, MethodCall, Reply };

// Runs one decoder and drops the result; the tests below use it only to see whether a decoder
// throws.
void decode(Decoder decoder, const Bytes &bytes) {
  switch (decoder) {
  case Decoder::Value:
    codec::decodeValue(bytes);
    return;
  case Decoder::MethodCall:
    codec::decodeMethodCall(bytes);
    return;
  case Decoder::Reply:
    codec::decodeReply(bytes);
    return;
  }
}

TEST(Codec, EveryTruncationOfAValidMessageIsRefused) {
  const Value sample(ValueMap{{"name", "Gr\xC3\xBC\xC3\x9F\x65"},
                              {1, ValueList{1.5, Bytes{1, 2, 3}, true, Value()}},
                              {"long", std::string(130, 'y')}});
  const struct {
    const char *name;
    Decoder decoder;
    Bytes message;
  } messages[] = {
      {"value", Decoder::Value, codec::encodeValue(sample)},
      {"method call", Decoder::MethodCall, codec::encodeMethodCall(MethodCall{"sendData", sample})},
      {"success", Decoder::Reply, codec::encodeSuccess(sample)},
      {"error", Decoder::Reply,
       codec::encodeError(ErrorReply{"CODE", std::string("message"), sample})},
  };
  for (const auto &m : messages) {
    SCOPED_TRACE(m.name);
    ASSERT_NO_THROW(decode(m.decoder, m.message));
    // An empty reply is a valid "not implemented"; every other prefix is cut short.
    const std::size_t shortest = m.decoder == Decoder::Reply ? 1 : 0;
    for (std::size_t length = shortest; length < m.message.size(); ++length) {
      // Every cut point is tried, including ones inside a LEB128 size, a UTF-8 sequence or an
      // 8-byte number.
      const Bytes prefix(m.message.begin(), m.message.begin() + length);
      EXPECT_THROW(decode(m.decoder, prefix), CodecError) << "prefix of length " << length;
    }
  }
}

TEST(Codec, MalformedInputIsRefused) {
  // kMaxNestingDepth + 1 list headers, each declaring one item (tag 7, count 1), around a null;
  // nestedLists(kMaxNestingDepth) is accepted, so this is exactly one level past the limit.
  const Bytes depthLimitPlusOne = [] {
    Bytes bytes;
    for (int i = 0; i <= codec::kMaxNestingDepth; ++i) {
      bytes.insert(bytes.end(), {7, 1});
    }
    bytes.push_back(0);
    return bytes;
  }();
  // 100000 nested list headers and no innermost value: 200000 bytes that must still end in
  // CodecError and not any other failure.
  const Bytes veryDeep = [] {
    Bytes bytes;
    for (int i = 0; i < 100000; ++i) {
      bytes.insert(bytes.end(), {7, 1});
    }
    return bytes;
  }();
  // Eight bytes with the continuation bit and a final 0x7F carry 8 × 7 + 7 = 63 set bits, so the
  // size is 2^63 - 1: it fits in 64 bits yet far exceeds any input.
  const Bytes hugeSize = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // The "size over 64 bits" case has nine 0xFF then 0x7F, 70 bits in all; "overlong LEB128" writes
  // 1 as 0x81 0x00, so sizes must use their shortest form; the two duplicate-key cases repeat a
  // list key [null] after a string key, and repeat "k" inside a map that is itself used as a key.
  const struct {
    const char *name;
    Decoder decoder;
    Bytes bytes;
  } cases[] = {
      {"empty value", Decoder::Value, {}},
      {"unknown tag", Decoder::Value, {9}},
      {"tag 0xFF", Decoder::Value, {0xFF}},
      {"unknown tag inside a list", Decoder::Value, {7, 1, 42}},
      {"string longer than the input", Decoder::Value, {5, 5, 'a', 'b'}},
      {"bytes longer than the input", Decoder::Value, {6, 3, 1}},
      {"huge bytes size", Decoder::Value, concat({{6}, hugeSize})},
      {"huge string size", Decoder::Value, concat({{5}, hugeSize, {'a'}})},
      {"huge list count", Decoder::Value, concat({{7}, hugeSize, {0}})},
      {"huge map count", Decoder::Value, concat({{8}, hugeSize, {0, 0}})},
      {"map count past the end", Decoder::Value, {8, 2, 0, 0, 1}},
      {"size over 64 bits",
       Decoder::Value,
       {6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"size with overlong LEB128", Decoder::Value, {5, 0x81, 0x00, 'a'}},
      {"nesting one level too deep", Decoder::Value, depthLimitPlusOne},
      {"nesting far too deep", Decoder::Value, veryDeep},
      {"trailing byte", Decoder::Value, {2, 0}},
      {"two values", Decoder::Value, concat({codec::encodeValue(Value(1)), {0}})},
      {"overlong UTF-8", Decoder::Value, {5, 2, 0xC0, 0xAF}},
      {"UTF-8 surrogate", Decoder::Value, {5, 3, 0xED, 0xA0, 0x80}},
      {"UTF-8 above U+10FFFF", Decoder::Value, {5, 4, 0xF4, 0x90, 0x80, 0x80}},
      {"UTF-8 sequence cut short", Decoder::Value, {5, 2, 0xE2, 0x82}},
      {"UTF-8 stray continuation byte", Decoder::Value, {5, 1, 0x80}},
      {"duplicate map key", Decoder::Value, {8, 2, 2, 0, 2, 1}},
      {"duplicate list key after another key",
       Decoder::Value,
       {8, 3, 7, 1, 0, 0, 5, 1, 'a', 0, 7, 1, 0, 1}},
      {"duplicate map key inside a map key",
       Decoder::Value,
       {8, 1, 8, 2, 5, 1, 'k', 0, 5, 1, 'k', 1, 0}},
      {"method name not a string", Decoder::MethodCall, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"method call without arguments", Decoder::MethodCall, {5, 1, 'm'}},
      {"method call with trailing bytes", Decoder::MethodCall, {5, 1, 'm', 0, 0}},
      {"unknown reply envelope", Decoder::Reply, {2, 0}},
      {"error code not a string", Decoder::Reply, {1, 0, 0, 0}},
      {"error message neither string nor null", Decoder::Reply, {1, 5, 1, 'E', 2, 0}},
      {"success with trailing bytes", Decoder::Reply, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must raise CodecError specifically; any other exception fails the test.
    EXPECT_THROW(decode(c.decoder, c.bytes), CodecError);
  }
}

// Unsigned LEB128, as the codec writes sizes.
void appendSize(Bytes &out, std::uint64_t n) {
  // The do-while writes one byte even for 0; 300, for example, gives 0xAC (0x2C with the
  // continuation bit) and then 0x02.
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    out.push_back(n != 0 ? (b | 0x80) : b);
  } while (n != 0);
}

void appendStringValue(Bytes &out, const std::string &text) {
  // Tag 5, LEB128 size, then the raw bytes; no UTF-8 check is made here, and the keys written
  // through it are ASCII.
  out.push_back(5);
  appendSize(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

// A map of `count` entries keyOf(i) -> i, written by hand (building it as a ValueMap would
// take the slow path of ValueMap::set for every key).
Bytes stringKeyedMap(std::size_t count, const std::function<std::string(std::size_t)> &keyOf) {
  // The map tag 8 starts the message, and the count is written before any entry.
  Bytes out{8};
  appendSize(out, count);
  for (std::size_t i = 0; i < count; ++i) {
    appendStringValue(out, keyOf(i));
    // Each value is tag 3 and eight little-endian bytes of i, the same layout encodeValue gives an
    // int, which is why the decoded map must re-encode to exactly these bytes.
    out.push_back(3);
    for (int b = 0; b < 8; ++b) {
      out.push_back(static_cast<std::uint8_t>(std::uint64_t{i} >> (8 * b)));
    }
  }
  return out;
}

std::string numberedKey(std::size_t i) {
  // Gives "k0", "k1", …; distinct i always give distinct keys.
  return "k" + std::to_string(i);
}

// Comparing every key with every earlier one would take minutes for this size (far longer under
// the sanitizers), well past the test's time limit.
constexpr std::size_t kLargeMapCount = 200000;

// Only the first, second, middle and last entries are checked by content; the byte-exact
// re-encoding at the end covers the order and content of all the others.
TEST(Codec, LargeMapsDecodeWithEveryKeyInOrder) {
  const Bytes bytes = stringKeyedMap(kLargeMapCount, numberedKey);
  const Value decoded = codec::decodeValue(bytes);
  ASSERT_TRUE(decoded.isMap());
  const auto &entries = decoded.asMap().entries();
  ASSERT_EQ(entries.size(), kLargeMapCount);
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, kLargeMapCount / 2, kLargeMapCount - 1}) {
    EXPECT_EQ(entries[i].first, Value(numberedKey(i)));
    EXPECT_EQ(entries[i].second, Value(static_cast<std::int64_t>(i)));
  }
  EXPECT_EQ(codec::encodeValue(decoded), bytes);
}

TEST(Codec, ADuplicateKeyFarFromItsTwinIsRefused) {
  // The last key repeats the first one.
  const Bytes bytes = stringKeyedMap(
      kLargeMapCount, [](std::size_t i) { return numberedKey(i == kLargeMapCount - 1 ? 0 : i); });
  try {
    codec::decodeValue(bytes);
    FAIL() << "a map with a duplicate key was accepted";
  } catch (const CodecError &error) {
    // The message must name the duplicate key as "k0" in double quotes.
    EXPECT_NE(std::string(error.what()).find("duplicate map key \"k0\""), std::string::npos)
        << error.what();
  }
}

TEST(Codec, EqualKeysOfDifferentTypesStayDistinct) {
  // 1, 1.0, "1", bytes {1} and the list [1] are five different keys.
  const Bytes bytes = concat({{8, 5},
                              codec::encodeValue(Value(1)),
                              {0},
                              codec::encodeValue(Value(1.0)),
                              {0},
                              codec::encodeValue(Value("1")),
                              {0},
                              codec::encodeValue(Value(Bytes{1})),
                              {0},
                              codec::encodeValue(Value(ValueList{1})),
                              {0}});
  // All five keys are kept, so key identity depends on type and not just on a value that reads as
  // 1.
  const Value decoded = codec::decodeValue(bytes);
  ASSERT_TRUE(decoded.isMap());
  EXPECT_EQ(decoded.asMap().size(), 5u);
}

TEST(Codec, EncoderRefusesWhatTheDecoderWouldRefuse) {
  // 0xC3 alone is a UTF-8 lead byte with no continuation, 0xFF is never valid UTF-8, and ED A0 80
  // encodes the surrogate U+D800; each must be refused on encoding, as the decoder would refuse
  // it.
  EXPECT_THROW(codec::encodeValue(Value(std::string("\xC3"))), CodecError);
  EXPECT_THROW(codec::encodeValue(Value(ValueMap{{"ok", std::string("\xFF")}})), CodecError);
  EXPECT_THROW(codec::encodeMethodCall(MethodCall{"\xED\xA0\x80", Value()}), CodecError);
  EXPECT_THROW(codec::encodeValue(nestedLists(codec::kMaxNestingDepth + 1)), CodecError);
}

TEST(Value, MapSetReplacesInPlaceAndFindsByKeyType) {
  ValueMap map{{"a", 1}, {"b", 2}};
  // Replacing "a" keeps it at position 0, and the int key 1 is added as a third entry instead of
  // merging with anything.
  map.set("a", 10);
  map.set(1, "int one");
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.entries()[0].first, Value("a"));
  EXPECT_EQ(map.entries()[0].second, Value(10));
  EXPECT_EQ(*map.find(std::string("b")), Value(2));
  // No entry is found for 1.0 because the stored key is the int 1.
  EXPECT_EQ(map.find(Value(1.0)), nullptr);
  EXPECT_EQ(*map.find(Value(1)), Value("int one"));
  EXPECT_TRUE(map.erase(Value("a")));
  // erase reports whether a key was removed, so a second erase of "a" gives false; the remaining
  // entries shift up, leaving "b" first.
  EXPECT_FALSE(map.erase(Value("a")));
  EXPECT_EQ(map.entries()[0].first, Value("b"));
}

TEST(Value, DebugStringShowsTypesAndHidesByteContents) {
  const Value value(ValueMap{{"n", 1}, {"d", 1.0}, {"b", Bytes{1, 2, 3}}, {"l", ValueList{}}});
  // Doubles print with ".0" so they read apart from ints, and bytes print only their length.
  EXPECT_EQ(value.debugString(), R"({"n": 1, "d": 1.0, "b": bytes[3], "l": []})");
}

} // namespace
