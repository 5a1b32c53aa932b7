#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;

using ValueList = std::vector<Value>;
using Bytes = std::vector<std::uint8_t>;

// A map whose keys may be any value; entries keep the order in which they were inserted.
class ValueMap {
public:
  using Entry = std::pair<Value, Value>;

  ValueMap() = default;
  ValueMap(std::initializer_list<Entry> entries);

  // Inserts or replaces; a replaced entry keeps its position.
  void set(Value key, Value value);
  // Appends in constant time without looking for an equal key. The caller must know that no
  // entry has an equal key (the codec checks that with a hash set while it decodes).
  void appendNewKey(Value key, Value value);
  const Value *find(const Value &key) const;
  const Value *find(const std::string &key) const;
  bool contains(const Value &key) const;
  bool erase(const Value &key);

  // Defined below Value, which must be complete for them.
  std::size_t size() const;
  bool empty() const;
  const std::vector<Entry> &entries() const { return entries_; }
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;

  bool operator==(const ValueMap &other) const;

private:
  std::vector<Entry> entries_;
};

// The value that travels over channels: null, bool, 64-bit int, double, UTF-8 string, bytes,
// list or map. Bytes are distinct from a list of ints; an int is distinct from an equal double.
class Value {
public:
  enum class Type { Null, Bool, Int, Double, String, Bytes, List, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(int v) : data_(std::int64_t{v}) {}
  Value(std::int64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(const char *v) : data_(std::string(v)) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(Bytes v) : data_(std::move(v)) {}
  Value(ValueList v) : data_(std::make_shared<ValueList>(std::move(v))) {}
  Value(ValueMap v) : data_(std::make_shared<ValueMap>(std::move(v))) {}

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInt() const { return type() == Type::Int; }
  bool isDouble() const { return type() == Type::Double; }
  bool isString() const { return type() == Type::String; }
  bool isBytes() const { return type() == Type::Bytes; }
  bool isList() const { return type() == Type::List; }
  bool isMap() const { return type() == Type::Map; }

  // Typed access; each throws std::bad_variant_access on the wrong type.
  bool asBool() const { return std::get<bool>(data_); }
  std::int64_t asInt() const { return std::get<std::int64_t>(data_); }
  double asDouble() const { return std::get<double>(data_); }
  const std::string &asString() const { return std::get<std::string>(data_); }
  const Bytes &asBytes() const { return std::get<Bytes>(data_); }
  const ValueList &asList() const { return *std::get<std::shared_ptr<ValueList>>(data_); }
  const ValueMap &asMap() const { return *std::get<std::shared_ptr<ValueMap>>(data_); }

  // Checked access that returns nullptr on the wrong type.
  const bool *ifBool() const { return std::get_if<bool>(&data_); }
  const std::int64_t *ifInt() const { return std::get_if<std::int64_t>(&data_); }
  const double *ifDouble() const { return std::get_if<double>(&data_); }
  const std::string *ifString() const { return std::get_if<std::string>(&data_); }
  const Bytes *ifBytes() const { return std::get_if<Bytes>(&data_); }
  const ValueList *ifList() const;
  const ValueMap *ifMap() const;

  // Deep equality; an int never equals a double. Doubles compare by their bits, so NaN equals
  // NaN and 0.0 differs from -0.0, as on the wire.
  bool operator==(const Value &other) const;

  // A short readable form for logs and test failures (bytes shown by length only).
  std::string debugString() const;

private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes,
               std::shared_ptr<ValueList>, std::shared_ptr<ValueMap>>
      data_;
};

inline bool ValueMap::contains(const Value &key) const {
  return find(key) != nullptr;
}
inline void ValueMap::appendNewKey(Value key, Value value) {
  entries_.emplace_back(std::move(key), std::move(value));
}
inline std::size_t ValueMap::size() const {
  return entries_.size();
}
inline bool ValueMap::empty() const {
  return entries_.empty();
}
inline std::vector<ValueMap::Entry>::const_iterator ValueMap::begin() const {
  return entries_.begin();
}
inline std::vector<ValueMap::Entry>::const_iterator ValueMap::end() const {
  return entries_.end();
}

} // namespace engine
