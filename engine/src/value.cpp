/*
 * Implements the value model's maps, equality and debug text. A ValueMap keeps its entries in a
 * vector in insertion order and finds keys by linear search. Value equality compares the type
 * first and then the contents. debugString walks a value recursively into readable text in which
 * strings are quoted, doubles keep a decimal mark and bytes show only their length.
 */
#include "engine/value.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace engine {

// Goes through set, so a repeated key keeps its first position and its last value: {a:1, b:2, a:3}
// holds a:3, b:2.
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
  for (const Entry &entry : entries) {
    set(entry.first, entry.second);
  }
}

// Keeps every key unique, which lets find and erase stop at the first match.
void ValueMap::set(Value key, Value value) {
  for (Entry &entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

const Value *ValueMap::find(const Value &key) const {
  for (const Entry &entry : entries_) {
    if (entry.first == key) {
      return &entry.second;
    }
  }
  return nullptr;
}

// Matches only string keys, so an Int key 1 never matches the text "1".
const Value *ValueMap::find(const std::string &key) const {
  for (const Entry &entry : entries_) {
    const std::string *text = entry.first.ifString();
    if (text != nullptr && *text == key) {
      return &entry.second;
    }
  }
  return nullptr;
}

bool ValueMap::erase(const Value &key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Order counts: {a:1, b:2} and {b:2, a:1} compare unequal.
bool ValueMap::operator==(const ValueMap &other) const {
  return entries_ == other.entries_;
}

const ValueList *Value::ifList() const {
  const auto *list = std::get_if<std::shared_ptr<ValueList>>(&data_);
  return list != nullptr ? list->get() : nullptr;
}

const ValueMap *Value::ifMap() const {
  const auto *map = std::get_if<std::shared_ptr<ValueMap>>(&data_);
  return map != nullptr ? map->get() : nullptr;
}

bool Value::operator==(const Value &other) const {
  // Values of different types never compare equal, so Int 1 and Double 1.0 differ.
  if (type() != other.type()) {
    return false;
  }
  switch (type()) {
  case Type::Null:
    return true;
  case Type::Bool:
    return asBool() == other.asBool();
  case Type::Int:
    return asInt() == other.asInt();
  case Type::Double:
    // By bits: a value that went through the codec equals itself, NaN included, and 0.0 and
    // -0.0 stay apart as they do on the wire.
    return std::bit_cast<std::uint64_t>(asDouble()) ==
           std::bit_cast<std::uint64_t>(other.asDouble());
  case Type::String:
    return asString() == other.asString();
  case Type::Bytes:
    return asBytes() == other.asBytes();
  case Type::List:
    return asList() == other.asList();
  case Type::Map:
    return asMap() == other.asMap();
  }
  return false;
}

namespace {

// Escapes only quotes and backslashes: the text a"b prints as "a\"b", and every other character
// passes through unchanged.
void appendQuoted(std::string &out, const std::string &text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  out += '"';
}

void appendDouble(std::string &out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // Keep a double recognisable next to an int of the same value.
  if (text.find_first_of(".eEn") == std::string::npos) {
    text += ".0";
  }
  out += text;
}

void appendDebug(std::string &out, const Value &value) {
  switch (value.type()) {
  case Value::Type::Null:
    out += "null";
    break;
  case Value::Type::Bool:
    out += value.asBool() ? "true" : "false";
    break;
  case Value::Type::Int:
    out += std::to_string(value.asInt());
    break;
  case Value::Type::Double:
    appendDouble(out, value.asDouble());
    break;
  case Value::Type::String:
    appendQuoted(out, value.asString());
    break;
  case Value::Type::Bytes:
    // Only the length is shown, so the payload never reaches the text: three bytes print as
    // bytes[3].
    out += "bytes[" + std::to_string(value.asBytes().size()) + "]";
    break;
  case Value::Type::List: {
    out += '[';
    bool first = true;
    for (const Value &item : value.asList()) {
      out += first ? "" : ", ";
      first = false;
      appendDebug(out, item);
    }
    out += ']';
    break;
  }
  case Value::Type::Map: {
    out += '{';
    bool first = true;
    for (const auto &[key, item] : value.asMap()) {
      out += first ? "" : ", ";
      first = false;
      appendDebug(out, key);
      out += ": ";
      appendDebug(out, item);
    }
    out += '}';
    break;
  }
  }
}

} // namespace

std::string Value::debugString() const {
  std::string out;
  appendDebug(out, *this);
  return out;
}

} // namespace engine
